// The three functions a Linux VST3 module exports, compiled into every bundle tarragon_add_vst3_bundle
// builds: the factory is built from what the module's DescribeModule says, and entry and exit keep the
// module's bookkeeping.
#include <new>

#include "framework/vst3/module_entry.h"
#include "framework/vst3/plugin_factory.h"

using namespace Steinberg;

namespace {

// The factory handed out, until its last reference goes (it clears this then).
CPluginFactory* gFactory = nullptr;

} // namespace

IPLUG_VST3_EXPORT IPluginFactory* GetPluginFactory() noexcept {
  if (gFactory != nullptr) {
    gFactory->addRef();
    return gFactory;
  }
  const iplug::vst3::ModuleDescription& module = DescribeModule();
  auto* factory = new (std::nothrow) CPluginFactory(module.factory, &gFactory);
  if (factory == nullptr) {
    return nullptr;
  }
  if (!factory->registerClass(module.pluginClass, module.create)) {
    factory->release();
    return nullptr;
  }
  gFactory = factory;
  return factory;
}

IPLUG_VST3_EXPORT bool ModuleEntry(void* moduleHandle) noexcept {
  return iplug::vst3::EnterModule(moduleHandle);
}

IPLUG_VST3_EXPORT bool ModuleExit() noexcept {
  return iplug::vst3::ExitModule();
}
