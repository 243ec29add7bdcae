// The Linux module entry points, shared by every VST3 module we build: their bookkeeping, and what each
// module says of itself (DescribeModule) for the exported functions, which module_exports.cpp defines once
// for every bundle.
#pragma once

#include "framework/vst3/abi/ipluginfactory.h"
#include "framework/vst3/plugin_factory.h"

namespace iplug::vst3 {

// Host's loading thread. Counts nested entries and keeps the handle of the first; always succeeds.
[[nodiscard]] bool EnterModule(void* moduleHandle) noexcept;

// Host's loading thread. Undoes one EnterModule; false when there was none to undo.
[[nodiscard]] bool ExitModule() noexcept;

// Any thread. The handle the first EnterModule stored, or null outside entry and exit.
[[nodiscard]] void* ModuleHandle() noexcept;

// What a module's factory says of itself and the one class it creates.
struct ModuleDescription {
  Steinberg::PFactoryInfo factory{};
  Steinberg::PClassInfo2 pluginClass{};
  Steinberg::CreateFunction create = nullptr;
};

} // namespace iplug::vst3

// Each module defines this once: its factory's description and its class. Host's loading thread, when the
// host first asks for the factory.
[[nodiscard]] const iplug::vst3::ModuleDescription& DescribeModule() noexcept;

// Default visibility for the three exported entry points of a module built with hidden visibility.
#define IPLUG_VST3_EXPORT extern "C" __attribute__((visibility("default")))

// The three functions a Linux VST3 module exports (module_exports.cpp). Host's loading thread.
IPLUG_VST3_EXPORT Steinberg::IPluginFactory* GetPluginFactory() noexcept;
IPLUG_VST3_EXPORT bool ModuleEntry(void* moduleHandle) noexcept;
IPLUG_VST3_EXPORT bool ModuleExit() noexcept;
