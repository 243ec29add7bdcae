// The Tarragon.vst3 module: its one class and what its factory says of itself.
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

#include "editor/editor_hooks.h"
#include "framework/vst3/iplug_vst3.h"
#include "framework/vst3/module_entry.h"
#include "framework/vst3/utf16.h"
#include "plugin/tarragon.h"
#include "product_info.h"
#include "products/vst3/class_id.h"
#include "resources/embedded_lookup.h"
#include "uidriver/port/tarragon_port.h"

using namespace Steinberg;

namespace {

PClassInfo2 ClassDescription() {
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
}

PFactoryInfo FactoryDescription() {
  PFactoryInfo info{};
  iplug::vst3::CopyAscii(product::kMakerName, info.vendor, sizeof(info.vendor));
  iplug::vst3::CopyAscii("https://marbleworks.example", info.url, sizeof(info.url));
  iplug::vst3::CopyAscii("support@marbleworks.example", info.email, sizeof(info.email));
  info.flags = PFactoryInfo::kUnicode;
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

const iplug::vst3::ModuleDescription& DescribeModule() noexcept {
  // Built once per process on first use; never freed.
  static const iplug::vst3::ModuleDescription module{FactoryDescription(), ClassDescription(),
                                                     CreatePluginInstance};
  return module;
}
