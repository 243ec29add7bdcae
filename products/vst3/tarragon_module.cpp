// The Tarragon.vst3 module: its one class, the factory that creates it and the Linux entry points.
#include <mutex>
#include <new>
#include <utility>

#include "editor/editor_hooks.h"
#include "framework/vst3/iplug_vst3.h"
#include "framework/vst3/module_entry.h"
#include "framework/vst3/plugin_factory.h"
#include "framework/vst3/utf16.h"
#include "plugin/tarragon.h"
#include "product_info.h"
#include "resources/embedded_lookup.h"
#include "uidriver/port/tarragon_port.h"

using namespace Steinberg;

namespace {

CPluginFactory* gFactory = nullptr;

constexpr Uid kTarragonClassId = MakeUid(0xF2AEE70D, 0x00DE4F4E, iplug::FourCharCode(product::kMakerCode),
                                         iplug::FourCharCode(product::kPluginCode));

// Built once per process on first use; never freed.
const PClassInfo2& ClassDescription() {
  static const PClassInfo2 info = [] {
    PClassInfo2 c{};
    std::memcpy(c.cid, kTarragonClassId.bytes, sizeof(TUID));
    c.cardinality = PClassInfo::kManyInstances;
    iplug::vst3::CopyAscii("Audio Module Class", c.category, sizeof(c.category));
    iplug::vst3::CopyAscii(product::kName, c.name, sizeof(c.name));
    c.classFlags = Vst::kSimpleModeSupported;
    iplug::vst3::CopyAscii("Fx|Filter", c.subCategories, sizeof(c.subCategories));
    iplug::vst3::CopyAscii("", c.vendor, sizeof(c.vendor));
    iplug::vst3::CopyAscii(product::kVersionText, c.version, sizeof(c.version));
    iplug::vst3::CopyAscii("VST 3.8.0", c.sdkVersion, sizeof(c.sdkVersion));
    return c;
  }();
  return info;
}

// Instances are constructed one at a time, whichever host threads ask.
std::mutex& CreationLock() {
  static std::mutex lock;
  return lock;
}

} // namespace

// Host's thread that creates instances. The new instance's IAudioProcessor, or null when it cannot be
// allocated.
FUnknown* CreatePluginInstance(void*) noexcept;
FUnknown* CreatePluginInstance(void*) noexcept {
  std::lock_guard lock(CreationLock());
  try {
    // Every instance reads the editor hooks when it is built, and its editor the default resource lookup,
    // so both are in place before the first one.
    static const bool editorRegistered = [] {
      iplug::igraphics::SetDefaultResourceLookup(res::EmbeddedResourceLookup(), res::ReleaseEmbeddedPages);
      TarragonEditorHooks hooks = MakeEditorHooks();
      hooks.startDriver = StartTarragonDriver;
      SetTarragonEditorHooks(std::move(hooks));
      return true;
    }();
    (void)editorRegistered;
    auto* wrapper = new iplug::IPlugVST3(std::make_unique<Tarragon>(iplug::InstanceInfo{}));
    return static_cast<Vst::IAudioProcessor*>(wrapper);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

IPLUG_VST3_EXPORT IPluginFactory* GetPluginFactory() noexcept {
  if (gFactory != nullptr) {
    gFactory->addRef();
    return gFactory;
  }
  PFactoryInfo info{};
  iplug::vst3::CopyAscii(product::kMakerName, info.vendor, sizeof(info.vendor));
  iplug::vst3::CopyAscii("https://marbleworks.example", info.url, sizeof(info.url));
  iplug::vst3::CopyAscii("support@marbleworks.example", info.email, sizeof(info.email));
  info.flags = PFactoryInfo::kUnicode;
  auto* factory = new (std::nothrow) CPluginFactory(info, &gFactory);
  if (factory == nullptr) {
    return nullptr;
  }
  if (!factory->registerClass(ClassDescription(), CreatePluginInstance)) {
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
