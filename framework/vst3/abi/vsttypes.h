// Scalar types shared by the Steinberg::Vst interfaces.
#pragma once

#include "framework/vst3/abi/funknown.h"

namespace Steinberg::Vst {

using TChar = char16;
using String128 = TChar[128];
using CString = const char8*;
using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;
using UnitID = int32;
using ProgramListID = int32;
using ParamID = uint32;
using ParamValue = double;
using SampleRate = double;
using TSamples = int64;
using TQuarterNotes = double;
using Sample32 = float;
using Sample64 = double;
using SpeakerArrangement = uint64;
using CtrlNumber = int16;

// 128 UTF-16 code units of two bytes each; every String128 field in BusInfo and ParameterInfo
// relies on these 256 bytes.
static_assert(sizeof(String128) == 256);

} // namespace Steinberg::Vst
