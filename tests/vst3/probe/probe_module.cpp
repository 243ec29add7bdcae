// Probe.vst3: the probe plug-in as a bundle, so that a real host can check the wrapper's binary interface
// before and independently of the product.
#include <cstring>
#include <memory>
#include <new>

#include "framework/vst3/iplug_vst3.h"
#include "framework/vst3/module_entry.h"
#include "framework/vst3/plugin_factory.h"
#include "framework/vst3/utf16.h"
#include "probe_plugin.h"

using namespace Steinberg;

namespace {

CPluginFactory* gFactory = nullptr;

FUnknown* CreateProbe(void*) noexcept {
  try {
    return static_cast<Vst::IAudioProcessor*>(new iplug::IPlugVST3(std::make_unique<probe::ProbePlugin>()));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

} // namespace

IPLUG_VST3_EXPORT IPluginFactory* GetPluginFactory() noexcept {
  if (gFactory != nullptr) {
    gFactory->addRef();
    return gFactory;
  }
  PFactoryInfo info{};
  iplug::vst3::CopyAscii("Tarragon tests", info.vendor, sizeof(info.vendor));
  info.flags = PFactoryInfo::kUnicode;
  auto* factory = new (std::nothrow) CPluginFactory(info, &gFactory);
  if (factory == nullptr) {
    return nullptr;
  }
  PClassInfo2 c{};
  std::memcpy(c.cid, MakeUid(0x50524F42, 0x45000000, 0x54415252, 0x41474F4E).bytes, sizeof(TUID));
  c.cardinality = PClassInfo::kManyInstances;
  iplug::vst3::CopyAscii("Audio Module Class", c.category, sizeof(c.category));
  iplug::vst3::CopyAscii("Probe", c.name, sizeof(c.name));
  c.classFlags = Vst::kSimpleModeSupported;
  iplug::vst3::CopyAscii("Fx|Filter", c.subCategories, sizeof(c.subCategories));
  iplug::vst3::CopyAscii("1.0.0", c.version, sizeof(c.version));
  iplug::vst3::CopyAscii("VST 3.8.0", c.sdkVersion, sizeof(c.sdkVersion));
  if (!factory->registerClass(c, CreateProbe)) {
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
