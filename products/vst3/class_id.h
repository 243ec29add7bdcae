// The plug-in's VST3 class id: the bundle registers its one class under it, and hosts and our own tests and
// benchmarks create the plug-in by it. Hosts keep it in saved sessions, so it never changes.
#pragma once

#include "framework/core/config.h"
#include "framework/vst3/abi/funknown.h"
#include "product_info.h"

inline constexpr Steinberg::Uid kTarragonClassId =
    Steinberg::MakeUid(0xF2AEE70D, 0x00DE4F4E, iplug::FourCharCode(product::kMakerCode),
                       iplug::FourCharCode(product::kPluginCode));
