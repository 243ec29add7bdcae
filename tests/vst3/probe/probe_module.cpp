// Probe.vst3: the probe plug-in as a bundle, so that a real host can check the wrapper's binary interface
// before and independently of the product.
#include <cstring>
#include <memory>
#include <new>

#include "framework/vst3/iplug_vst3.h"
#include "framework/vst3/module_entry.h"
#include "framework/vst3/utf16.h"
#include "probe_plugin.h"

using namespace Steinberg;

namespace {

// Builds the wrapper around a new ProbePlugin and returns it through its processor interface, so
// the pointer converts to FUnknown along that base. Only an allocation failure becomes a null
// result; any other exception reaching this noexcept function ends the program.
FUnknown* CreateProbe(void*) noexcept {
  try {
    return static_cast<Vst::IAudioProcessor*>(new iplug::IPlugVST3(std::make_unique<probe::ProbePlugin>()));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

} // namespace

const iplug::vst3::ModuleDescription& DescribeModule() noexcept {
  // The immediately invoked lambda runs once, on the first call; every later call returns the same
  // object, and a local static is initialised only once even with concurrent callers.
  static const iplug::vst3::ModuleDescription module = [] {
    iplug::vst3::ModuleDescription m;
    iplug::vst3::CopyAscii("Tarragon tests", m.factory.vendor, sizeof(m.factory.vendor));
    m.factory.flags = PFactoryInfo::kUnicode;
    PClassInfo2& c = m.pluginClass;
    // The class id goes into cid as raw bytes, exactly the size of a TUID.
    std::memcpy(c.cid, MakeUid(0x50524F42, 0x45000000, 0x54415252, 0x41474F4E).bytes, sizeof(TUID));
    c.cardinality = PClassInfo::kManyInstances;
    iplug::vst3::CopyAscii("Audio Module Class", c.category, sizeof(c.category));
    iplug::vst3::CopyAscii("Probe", c.name, sizeof(c.name));
    c.classFlags = Vst::kSimpleModeSupported;
    iplug::vst3::CopyAscii("Fx|Filter", c.subCategories, sizeof(c.subCategories));
    iplug::vst3::CopyAscii("1.0.0", c.version, sizeof(c.version));
    iplug::vst3::CopyAscii("VST 3.8.0", c.sdkVersion, sizeof(c.sdkVersion));
    // Instances of the described class are made through CreateProbe.
    m.create = CreateProbe;
    return m;
  }();
  return module;
}
