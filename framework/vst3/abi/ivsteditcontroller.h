// IEditController with ParameterInfo, and the host's IComponentHandler.
#pragma once

#include <cstddef>

#include "framework/vst3/abi/ibstream.h"
#include "framework/vst3/abi/ipluginfactory.h"
#include "framework/vst3/abi/iplugview.h"
#include "framework/vst3/abi/vsttypes.h"

namespace Steinberg::Vst {

// Filled in by getParameterInfo; every field sits at the offset asserted below, so the host reads
// it byte for byte.
struct ParameterInfo {
  // Bit flags combined in the flags field; bits 5 to 14 have no name here.
  enum ParameterFlags : int32 {
    kNoFlags = 0,
    kCanAutomate = 1 << 0,
    kIsReadOnly = 1 << 1,
    kIsWrapAround = 1 << 2,
    kIsList = 1 << 3,
    kIsHidden = 1 << 4,
    kIsProgramChange = 1 << 15,
    kIsBypass = 1 << 16,
  };

  ParamID id;
  String128 title;
  String128 shortTitle;
  String128 units;
  int32 stepCount;
  // At 776: stepCount ends at 4 + 3*256 + 4 = 776, already a multiple of 8, so the double needs no
  // padding and the struct totals 792.
  ParamValue defaultNormalizedValue;
  UnitID unitId;
  int32 flags;
};
static_assert(sizeof(ParameterInfo) == 792);
static_assert(offsetof(ParameterInfo, title) == 4);
static_assert(offsetof(ParameterInfo, shortTitle) == 260);
static_assert(offsetof(ParameterInfo, units) == 516);
static_assert(offsetof(ParameterInfo, stepCount) == 772);
static_assert(offsetof(ParameterInfo, defaultNormalizedValue) == 776);
static_assert(offsetof(ParameterInfo, unitId) == 784);
static_assert(offsetof(ParameterInfo, flags) == 788);

// Bits for restartComponent; the wrapper sends kLatencyChanged from its idle turn once the
// plug-in's latency differs from the value last reported.
enum RestartFlags : int32 {
  kReloadComponent = 1 << 0,
  kIoChanged = 1 << 1,
  kParamValuesChanged = 1 << 2,
  kLatencyChanged = 1 << 3,
  kParamTitlesChanged = 1 << 4,
  kMidiCCAssignmentChanged = 1 << 5,
};

inline constexpr CString kEditorViewName = "editor";

// The host's side of an edit: the wrapper forwards each parameter change as beginEdit,
// performEdit, endEdit, with the parameter index as the ParamID, and only while a handler is set.
class IComponentHandler : public FUnknown {
public:
  virtual tresult beginEdit(ParamID id) = 0;
  virtual tresult performEdit(ParamID id, ParamValue valueNormalized) = 0;
  virtual tresult endEdit(ParamID id) = 0;
  virtual tresult restartComponent(int32 flags) = 0;
  static constexpr Uid iid = MakeUid(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);

protected:
  ~IComponentHandler() = default;
};

class IEditController : public IPluginBase {
public:
  virtual tresult setComponentState(IBStream* state) = 0;
  virtual tresult setState(IBStream* state) = 0;
  virtual tresult getState(IBStream* state) = 0;
  virtual int32 getParameterCount() = 0;
  virtual tresult getParameterInfo(int32 paramIndex, ParameterInfo& info) = 0;
  // Writes the text into a caller's String128 of 128 UTF-16 units.
  virtual tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) = 0;
  virtual tresult getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) = 0;
  virtual ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
  virtual ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
  virtual ParamValue getParamNormalized(ParamID id) = 0;
  virtual tresult setParamNormalized(ParamID id, ParamValue value) = 0;
  virtual tresult setComponentHandler(IComponentHandler* handler) = 0;
  virtual IPlugView* createView(FIDString name) = 0;
  static constexpr Uid iid = MakeUid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);

protected:
  // Protected like the other interfaces: lifetime follows the reference count, not delete.
  ~IEditController() = default;
};

// Controller numbers beyond the 128 MIDI controllers that IMidiMapping also maps.
enum ControllerNumbers : CtrlNumber { kAfterTouch = 128, kPitchBend = 129 };

class IMidiMapping : public FUnknown {
public:
  // Reports through id which parameter the given controller drives on that bus and channel.
  virtual tresult getMidiControllerAssignment(int32 busIndex, int16 channel, CtrlNumber midiControllerNumber,
                                              ParamID& id) = 0;
  static constexpr Uid iid = MakeUid(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);

protected:
  ~IMidiMapping() = default;
};

} // namespace Steinberg::Vst
