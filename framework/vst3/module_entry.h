// The Linux module entry points' bookkeeping, shared by every VST3 module we build. The exported
// functions themselves live in each module's own source, beside its GetPluginFactory.
#pragma once

#include "framework/vst3/abi/ipluginfactory.h"

namespace iplug::vst3 {

// Host's loading thread. Counts nested entries and keeps the handle of the first; always succeeds.
[[nodiscard]] bool EnterModule(void* moduleHandle) noexcept;

// Host's loading thread. Undoes one EnterModule; false when there was none to undo.
[[nodiscard]] bool ExitModule() noexcept;

// Any thread. The handle the first EnterModule stored, or null outside entry and exit.
[[nodiscard]] void* ModuleHandle() noexcept;

} // namespace iplug::vst3

// Default visibility for the three exported entry points of a module built with hidden visibility.
#define IPLUG_VST3_EXPORT extern "C" __attribute__((visibility("default")))

// The three functions a Linux VST3 module exports; each module defines them. Host's loading thread.
IPLUG_VST3_EXPORT Steinberg::IPluginFactory* GetPluginFactory() noexcept;
IPLUG_VST3_EXPORT bool ModuleEntry(void* moduleHandle) noexcept;
IPLUG_VST3_EXPORT bool ModuleExit() noexcept;
