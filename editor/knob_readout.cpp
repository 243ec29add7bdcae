/*
 * Turns a parameter's value into the words shown in its knob readout and caption. ReadoutUnitOf
 * sorts each parameter into speed, hertz, percent, TYPE blend or plain display. KnobReadoutText
 * then formats the value for that class, reading SOURCE for the speed laws and the per-flavor mode
 * names for TYPE knobs. KnobCaption swaps the given label for words that depend on the context.
 */
#include "editor/knob_readout.h"

#include "engine/params.h"
#include "plugin/tarragon.h"

#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace {

// One row per flavor, in fe::FlavorId order. A null middle means the sweep goes straight from low
// to high.
constexpr std::array<TypeModeNameRow, fe::kFlavorCount> kTypeModeNames = fe::PerFlavor<TypeModeNameRow>({
    {"LP", "BP", "HP"},        // CREAM
    {"LP", nullptr, "BP"},     // ACID
    {"LP", "NOTCH", "HP"},     // SAND
    {"LP", "BP", "HP"},        // SCREAM
    {"LP", "BP", "HP"},        // LIQUID
    {"LP", "BLEND", "BP"},     // CHAOS
    {"LP", "BOTH", "VCA"},     // GATE
    {"LP", "NOTCH", "HP"},     // TWIN
    {"POS", "NEG", "PHASE"},   // COMB
    {"PEDAL", "BAND", "HIGH"}, // WAH
    {"LP", nullptr, "NOTCH"},  // CHIP
});

// Readout texts are at most 64 characters.
[[gnu::format(printf, 1, 2)]] std::string Format(const char* format, ...) {
  // 65 bytes hold 64 characters plus the terminator, and vsnprintf cuts any longer text.
  char buffer[65];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

int SourceMode(const Tarragon& plugin) {
  return static_cast<int>(plugin.GetParam(fe::kParamSource)->Value());
}

std::string TypeText(int flavor, double z) {
  if (flavor == fe::kFlavorChaos) {
    // CHAOS blends only between 0.4 and 0.6. For example, z = 0.5 reads "LP > BP 50%", since (0.5
    // - 0.4) × 500 = 50.
    if (z <= 0.4) {
      return "LP";
    }
    if (z >= 0.6) {
      return "BP";
    }
    return Format("LP > BP %.0f%%", (z - 0.4) * 500.0);
  }
  const TypeModeNameRow& names = TypeModeNames(flavor);
  // Within 0.005 of either end, the plain mode name is shown instead of a 0% or 100% blend.
  if (z < 0.005) {
    return names.low;
  }
  if (z > 0.995) {
    return names.high;
  }
  if (names.middle == nullptr) {
    // Without a middle name, the percentage spans the whole sweep, so ACID at z = 0.3 reads "LP >
    // BP 30%".
    return Format("%s > %s %.0f%%", names.low, names.high, z * 100.0);
  }
  if (std::fabs(z - 0.5) < 0.005) {
    return names.middle;
  }
  if (z > 0.5) {
    // Each half of a three-name sweep counts its own 0..100%. On CREAM, z = 0.75 reads "BP > HP
    // 50%" and z = 0.25 reads "LP > BP 50%".
    return Format("%s > %s %.0f%%", names.middle, names.high, (z - 0.5) * 200.0);
  }
  return Format("%s > %s %.0f%%", names.low, names.middle, z * 200.0);
}

} // namespace

const TypeModeNameRow& TypeModeNames(int flavor) {
  // flavor must already be a valid index, because no clamp is applied.
  return kTypeModeNames[static_cast<std::size_t>(flavor)];
}

bool IsTypeLike(int paramIdx) {
  return paramIdx == fe::kParamType || paramIdx == fe::kParamTwinTypeA || paramIdx == fe::kParamTwinTypeB;
}

ReadoutUnit ReadoutUnitOf(int paramIdx) {
  switch (paramIdx) {
  case fe::kParamSpeed:
    return ReadoutUnit::Speed;
  case fe::kParamCutoff:
  case fe::kParamTwinCutoffA:
  case fe::kParamTwinCutoffB:
  case fe::kParamScreamHpCutoff:
  case fe::kParamScreamLpCutoff:
    return ReadoutUnit::Hz;
  case fe::kParamPeak:
  case fe::kParamTwinResA:
  case fe::kParamTwinResB:
  case fe::kParamScreamHpRes:
  case fe::kParamScreamLpRes:
  case fe::kParamDrive:
  case fe::kParamMix:
  case fe::kParamMove:
    return ReadoutUnit::Percent;
  default:
    return IsTypeLike(paramIdx) ? ReadoutUnit::TypeBlend : ReadoutUnit::Display;
  }
}

std::string KnobReadoutText(const Tarragon& plugin, int paramIdx, int flavor) {
  const iplug::IParam& param = *plugin.GetParam(paramIdx);
  const double value = param.Value();
  // Speed and TYPE work from the normalized position, while hertz and percent work from the plain
  // value.
  const double v = param.GetNormalized();
  switch (ReadoutUnitOf(paramIdx)) {
  case ReadoutUnit::Speed:
    // The modulation source's own speed laws.
    switch (SourceMode(plugin)) {
    case 1:
      // Each SOURCE mode maps the normalized position exponentially. At v = 0.5, mode 1 gives 0.05
      // × 200 = 10 Hz and mode 0 gives 20 × 10 = 200 ms; other modes reach 4000 ms at v = 1.
      return Format("%.2f Hz", 0.05 * std::pow(40000.0, v));
    case 0:
      return Format("%.0f ms", 20.0 * std::pow(100.0, v));
    default:
      return Format("%.0f ms", 20.0 * std::pow(200.0, v));
    }
  case ReadoutUnit::Hz:
    return Format("%.0f Hz", value);
  case ReadoutUnit::Percent:
    return Format("%.0f%%", value * 100.0);
  case ReadoutUnit::TypeBlend:
    return TypeText(flavor, v);
  case ReadoutUnit::Display:
    break;
  }
  // Plain parameters use their own display text and unit label, cut to 64 characters like the
  // formatted readouts.
  std::string text = param.GetDisplayText();
  if (!param.GetLabel().empty()) {
    text += ' ';
    text += param.GetLabel();
  }
  return text.substr(0, 64);
}

const char* KnobCaption(const Tarragon& plugin, int paramIdx, const char* label, int flavor) {
  if (paramIdx == fe::kParamSpeed) {
    const int source = SourceMode(plugin);
    // The speed caption follows SOURCE the same way its readout does: mode 0, mode 1, then
    // anything else.
    return source == 0 ? "release" : source == 1 ? "rate" : "decay";
  }
  if (paramIdx == fe::kParamType && flavor == fe::kFlavorAcid) {
    return "narrow";
  }
  if (paramIdx == fe::kParamCutoff && flavor == fe::kFlavorGate) {
    return "brightness";
  }
  return label;
}
