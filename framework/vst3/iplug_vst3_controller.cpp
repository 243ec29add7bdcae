// The VST3 wrapper's edit controller: parameter descriptions, texts and conversions, values from the
// host's controller side, the MIDI-controller mapping and the unit description.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "framework/vst3/iplug_vst3.h"
#include "framework/vst3/iplug_vst3_view.h"
#include "framework/vst3/midi_from_vst3.h"
#include "framework/vst3/utf16.h"

namespace iplug {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

std::string MidiControllerTitle(int32 controller) {
  if (controller == kAfterTouch) {
    return "Channel Aftertouch";
  }
  if (controller == kPitchBend) {
    return "Pitch Bend";
  }
  return "MIDI CC " + std::to_string(controller);
}

// Non-finite input (NaN or an infinity) maps to 0 rather than to either end; finite values are
// pinned to the range, so 1.7 gives 1.0 and -0.2 gives 0.0.
double Clamp01(double value) {
  return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
}

} // namespace

// Ids are laid out by the plug-in's parameter count n. With n = 10, ids 0-9 are the plug-in's, 10
// is the bypass, 11 up to 10 + kMidiControllerCount are the controllers, and anything beyond is
// None.
IPlugVST3::ParamKind IPlugVST3::KindOf(ParamID id) const {
  const auto n = static_cast<ParamID>(plug->NParams());
  if (id < n) {
    return ParamKind::Plugin;
  }
  if (id == BypassId()) {
    return ParamKind::Bypass;
  }
  // The upper bound is exclusive: MidiControllerId(kMidiControllerCount) is one past the last
  // controller id.
  if (id >= MidiControllerId(0) && id < MidiControllerId(vst3::kMidiControllerCount)) {
    return ParamKind::MidiController;
  }
  return ParamKind::None;
}

ParamID IPlugVST3::BypassId() const {
  return static_cast<ParamID>(plug->NParams());
}

ParamID IPlugVST3::MidiControllerId(int32 controller) const {
  return static_cast<ParamID>(plug->NParams() + 1 + controller);
}

// Must match the layout in KindOf: getParameterInfo turns an index straight into an id, so every
// index below this count has a kind.
int32 IPlugVST3::getParameterCount() noexcept {
  return plug->NParams() + 1 + vst3::kMidiControllerCount;
}

tresult IPlugVST3::getParameterInfo(int32 paramIndex, ParameterInfo& info) noexcept {
  if (paramIndex < 0 || paramIndex >= getParameterCount()) {
    return kInvalidArgument;
  }
  std::memset(&info, 0, sizeof(info));
  // Index and id coincide, so hosts that look parameters up by either one get the same entry.
  const auto id = static_cast<ParamID>(paramIndex);
  info.id = id;
  info.unitId = kRootUnitId;
  std::string title;
  switch (KindOf(id)) {
  case ParamKind::Plugin: {
    const IParam& param = *plug->GetParam(paramIndex);
    title = param.GetName();
    vst3::CopyUtf8ToUtf16(param.GetLabel(), info.units, std::size(info.units));
    // A stepped parameter gets max minus min, rounded, as its step count. For example, a stepped
    // range of 0 to 4 reports 4 steps, which is five values; a continuous one reports 0.
    info.stepCount = param.IsStepped() ? static_cast<int32>(std::lround(param.GetMax() - param.GetMin())) : 0;
    info.defaultNormalizedValue = param.GetDefaultNormalized();
    info.flags =
        ParameterInfo::kCanAutomate | (param.GetKind() == IParam::Kind::List ? ParameterInfo::kIsList : 0);
    break;
  }
  case ParamKind::Bypass:
    title = "Bypass";
    // One step gives two states: off and on.
    info.stepCount = 1;
    info.flags = ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass;
    break;
  case ParamKind::MidiController: {
    const auto controller = static_cast<int32>(id - MidiControllerId(0));
    title = MidiControllerTitle(controller);
    // Pitch bend rests at its centre, so its default is 0.5; every other controller defaults to 0.
    info.defaultNormalizedValue = controller == kPitchBend ? 0.5 : 0.0;
    // Automatable and not hidden: hosts treat hidden parameters as read-only and would never send them.
    info.flags = ParameterInfo::kCanAutomate;
    break;
  }
  case ParamKind::None:
    return kInvalidArgument;
  }
  // The same text fills both the full and the short title.
  vst3::CopyUtf8ToUtf16(title, info.title, std::size(info.title));
  vst3::CopyUtf8ToUtf16(title, info.shortTitle, std::size(info.shortTitle));
  return kResultOk;
}

tresult IPlugVST3::getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) noexcept {
  if (string == nullptr) {
    return kInvalidArgument;
  }
  std::string text;
  switch (KindOf(id)) {
  case ParamKind::Plugin: {
    const IParam& param = *plug->GetParam(static_cast<int>(id));
    // The host's value is clamped first, then turned into the plug-in's plain value before it is
    // formatted.
    text = param.DisplayTextFor(param.FromNormalized(Clamp01(valueNormalized)));
    break;
  }
  case ParamKind::Bypass:
    // The bypass splits at 0.5: for example, 0.49 reads "off" and 0.5 reads "on".
    text = Clamp01(valueNormalized) >= 0.5 ? "on" : "off";
    break;
  case ParamKind::MidiController: {
    char buffer[32];
    // Controllers show their normalized value with three decimals, for example 0.5 as "0.500",
    // which getParamValueByString parses back.
    std::snprintf(buffer, sizeof(buffer), "%.3f", Clamp01(valueNormalized));
    text = buffer;
    break;
  }
  case ParamKind::None:
    return kInvalidArgument;
  }
  // 128 is the capacity of a String128.
  vst3::CopyUtf8ToUtf16(text, string, 128);
  return kResultOk;
}

tresult IPlugVST3::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) noexcept {
  if (string == nullptr) {
    return kInvalidArgument;
  }
  const std::string text = vst3::Utf16ToUtf8(string, 128);
  switch (KindOf(id)) {
  case ParamKind::Plugin: {
    const IParam& param = *plug->GetParam(static_cast<int>(id));
    const auto plain = param.ParseText(text);
    // Text the parameter cannot parse gives kResultFalse, which is kept apart from
    // kInvalidArgument for an unknown id.
    if (!plain) {
      return kResultFalse;
    }
    valueNormalized = param.ToNormalized(*plain);
    return kResultOk;
  }
  case ParamKind::Bypass:
    // Accepts the words getParamStringByValue writes as well as "1" and "0".
    if (text == "on" || text == "1") {
      valueNormalized = 1.0;
    } else if (text == "off" || text == "0") {
      valueNormalized = 0.0;
    } else {
      return kResultFalse;
    }
    return kResultOk;
  case ParamKind::MidiController: {
    char* end = nullptr;
    // strtod reads only the leading number, so "0.25x" gives 0.25. Values outside the range are
    // pinned, so "2" becomes 1.0; text with no number at all is refused.
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || !std::isfinite(value)) {
      return kResultFalse;
    }
    valueNormalized = Clamp01(value);
    return kResultOk;
  }
  case ParamKind::None:
    break;
  }
  return kInvalidArgument;
}

// Controllers, and unknown ids, have a plain value equal to their clamped normalized value.
ParamValue IPlugVST3::normalizedParamToPlain(ParamID id, ParamValue valueNormalized) noexcept {
  switch (KindOf(id)) {
  case ParamKind::Plugin:
    return plug->GetParam(static_cast<int>(id))->FromNormalized(Clamp01(valueNormalized));
  case ParamKind::Bypass:
    return Clamp01(valueNormalized) >= 0.5 ? 1.0 : 0.0;
  default:
    return Clamp01(valueNormalized);
  }
}

ParamValue IPlugVST3::plainParamToNormalized(ParamID id, ParamValue plainValue) noexcept {
  switch (KindOf(id)) {
  case ParamKind::Plugin:
    // Non-finite plain values give 0 instead of reaching the parameter's conversion.
    return std::isfinite(plainValue) ? plug->GetParam(static_cast<int>(id))->ToNormalized(plainValue) : 0.0;
  case ParamKind::Bypass:
    return Clamp01(plainValue) >= 0.5 ? 1.0 : 0.0;
  default:
    return Clamp01(plainValue);
  }
}

ParamValue IPlugVST3::getParamNormalized(ParamID id) noexcept {
  // A UI-thread entry point, so it gives requested idle work its turn, at most every
  // kEntryIdleInterval, where no host run loop serves the wake-up.
  IdleFromEntryPoint();
  switch (KindOf(id)) {
  case ParamKind::Plugin:
    return plug->GetParam(static_cast<int>(id))->GetNormalized();
  case ParamKind::Bypass:
    return plug->GetBypassed() ? 1.0 : 0.0;
  case ParamKind::MidiController:
    // Atomic because the audio thread also stores here, in QueueControllerMessages. The slot is
    // the id minus the first controller id.
    return midiControllerValues[id - MidiControllerId(0)].load();
  case ParamKind::None:
    break;
  }
  return 0.0;
}

tresult IPlugVST3::setParamNormalized(ParamID id, ParamValue value) noexcept {
  // Non-finite values are refused outright here, whereas Clamp01 would have turned them into 0.
  if (!std::isfinite(value)) {
    return kInvalidArgument;
  }
  tresult result = kResultOk;
  switch (KindOf(id)) {
  case ParamKind::Plugin:
    plug->SetParameterFromHostController(static_cast<int>(id), Clamp01(value));
    break;
  case ParamKind::Bypass:
    // For the bypass, any value of 0.5 or more switches it on; no clamping is needed for that
    // test.
    plug->SetBypassed(value >= 0.5);
    break;
  case ParamKind::MidiController:
    // Only the stored value changes; the MIDI messages for controllers come from the host's
    // parameter changes during processing.
    midiControllerValues[id - MidiControllerId(0)].store(Clamp01(value));
    break;
  case ParamKind::None:
    result = kInvalidArgument;
    break;
  }
  // Runs after the change is applied, so idle work that the change asked for can be served within
  // this call.
  IdleFromEntryPoint();
  return result;
}

tresult IPlugVST3::setComponentHandler(IComponentHandler* handler) noexcept {
  // Setting the same handler again leaves its reference count untouched.
  if (handler == componentHandler) {
    return kResultOk;
  }
  if (handler != nullptr) {
    // The new handler gains a reference before the old one is released; the wrapper holds one
    // reference for as long as a handler is stored, and passing nullptr drops it.
    handler->addRef();
  }
  if (componentHandler != nullptr) {
    componentHandler->release();
  }
  componentHandler = handler;
  return kResultOk;
}

IPlugView* IPlugVST3::createView(FIDString name) noexcept {
  // Only the editor view name is answered, and only when the plug-in has a UI; any other request
  // gets nullptr.
  if (name == nullptr || std::strcmp(name, kEditorViewName) != 0 || !plug->GetConfig().plugHasUI) {
    return nullptr;
  }
  // With nothrow, a failed allocation returns nullptr instead of throwing out of a noexcept
  // function.
  return new (std::nothrow) IPlugVST3View(*this);
}

tresult IPlugVST3::getMidiControllerAssignment(int32 busIndex, int16 channel, CtrlNumber midiControllerNumber,
                                               ParamID& id) noexcept {
  // Only bus 0 and channel 0 are mapped. Controller numbers map onto consecutive ids, so with 10
  // plug-in parameters, controller 7 maps to id 18.
  if (busIndex != 0 || channel != 0 || midiControllerNumber < 0 ||
      midiControllerNumber >= vst3::kMidiControllerCount) {
    return kResultFalse;
  }
  id = MidiControllerId(midiControllerNumber);
  return kResultTrue;
}

int32 IPlugVST3::getUnitCount() noexcept {
  return 1;
}

// There is only the root unit: it has no parent and no program list, and getParameterInfo files
// every parameter under it.
tresult IPlugVST3::getUnitInfo(int32 unitIndex, UnitInfo& info) noexcept {
  if (unitIndex != 0) {
    return kInvalidArgument;
  }
  std::memset(&info, 0, sizeof(info));
  info.id = kRootUnitId;
  info.parentUnitId = kNoParentUnitId;
  info.programListId = kNoProgramListId;
  vst3::CopyUtf8ToUtf16("Root", info.name, std::size(info.name));
  return kResultOk;
}

// With no program lists, every list and program query below refuses whatever index it is given.
int32 IPlugVST3::getProgramListCount() noexcept {
  return 0;
}

tresult IPlugVST3::getProgramListInfo(int32, ProgramListInfo&) noexcept {
  return kInvalidArgument;
}

tresult IPlugVST3::getProgramName(ProgramListID, int32, String128) noexcept {
  return kInvalidArgument;
}

tresult IPlugVST3::getProgramInfo(ProgramListID, int32, CString, String128) noexcept {
  return kInvalidArgument;
}

tresult IPlugVST3::hasProgramPitchNames(ProgramListID, int32) noexcept {
  return kResultFalse;
}

tresult IPlugVST3::getProgramPitchName(ProgramListID, int32, int16, String128) noexcept {
  return kResultFalse;
}

UnitID IPlugVST3::getSelectedUnit() noexcept {
  return kRootUnitId;
}

tresult IPlugVST3::selectUnit(UnitID unitId) noexcept {
  return unitId == kRootUnitId ? kResultOk : kInvalidArgument;
}

// Every bus and channel belongs to the root unit.
tresult IPlugVST3::getUnitByBus(MediaType, BusDirection, int32, int32, UnitID& unitId) noexcept {
  unitId = kRootUnitId;
  return kResultOk;
}

tresult IPlugVST3::setUnitProgramData(int32, int32, IBStream*) noexcept {
  return kNotImplemented;
}

} // namespace iplug
