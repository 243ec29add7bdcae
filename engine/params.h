#pragma once

// The one table of the 42 automatable parameters and the small identifier sets that the engine, the
// plug-in, the editor and the automation port share. Nobody keeps a copy with other values.

#include "engine/flavor_ids.h"

#include <array>

namespace fe {

// Parameter number 0..41, the same everywhere in the system.
using ParamId = int;

inline constexpr ParamId kParamFlavor = 0;
inline constexpr ParamId kParamCutoff = 1;
inline constexpr ParamId kParamPeak = 2;
inline constexpr ParamId kParamType = 3;
inline constexpr ParamId kParamDrive = 4;
inline constexpr ParamId kParamSource = 5;
inline constexpr ParamId kParamMove = 6;
inline constexpr ParamId kParamSpeed = 7;
inline constexpr ParamId kParamMix = 8;
inline constexpr ParamId kParamPing = 9;
inline constexpr ParamId kParamProcessing = 10;
inline constexpr ParamId kParamKeyTrack = 11;
inline constexpr ParamId kParamPingSense = 12;
inline constexpr ParamId kParamTwinDual = 13;
inline constexpr ParamId kParamTwinCutoffA = 14;
inline constexpr ParamId kParamTwinCutoffB = 15;
inline constexpr ParamId kParamTwinResA = 16;
inline constexpr ParamId kParamTwinResB = 17;
inline constexpr ParamId kParamTwinTypeA = 18;
inline constexpr ParamId kParamTwinTypeB = 19;
inline constexpr ParamId kParamTwinBalance = 20;
inline constexpr ParamId kParamTwinLink = 21;
inline constexpr ParamId kParamScreamDual = 22;
inline constexpr ParamId kParamScreamHpCutoff = 23;
inline constexpr ParamId kParamScreamLpCutoff = 24;
inline constexpr ParamId kParamScreamHpRes = 25;
inline constexpr ParamId kParamScreamLpRes = 26;
inline constexpr ParamId kParamGateTail = 27;
inline constexpr ParamId kParamGateStrike = 28;
inline constexpr ParamId kParamOutput = 29;
inline constexpr ParamId kParamStereoSpread = 30;
inline constexpr ParamId kParamGateShape = 31;
inline constexpr ParamId kParamChaosBite = 32;
inline constexpr ParamId kParamPerfXy = 33;
inline constexpr ParamId kParamPerfX = 34;
inline constexpr ParamId kParamPerfY = 35;
inline constexpr ParamId kParamPerfWah = 36;
inline constexpr ParamId kParamPerfWahPos = 37;
inline constexpr ParamId kParamPerfKill = 38;
inline constexpr ParamId kParamPerfRise = 39;
inline constexpr ParamId kParamPerfDry = 40;
inline constexpr ParamId kParamPerfStrike = 41;
inline constexpr int kParamCount = 42;

struct ParamSpec {
  const char* name;
  double min;
  double max;
  double defaultValue;
};

inline constexpr std::array<ParamSpec, kParamCount> kParamSpecs{{
    {"FLAVOR", 0, 10, 0},
    {"CUTOFF", 20, 20000, 1200},
    {"PEAK", 0, 1, 0.35},
    {"TYPE", 0, 1, 0},
    {"DRIVE", 0, 1, 0.1},
    {"SOURCE", 0, 2, 0},
    {"MOVE", -1, 1, 0},
    {"SPEED", 0, 1, 0.4},
    {"MIX", 0, 1, 1},
    {"PING", 0, 1, 0},
    {"PROCESSING", 0, 1, 1},
    {"KEY TRACK", 0, 1, 1},
    {"PING SENSE", 0, 1, 0.5},
    {"TWIN DUAL", 0, 1, 1},
    {"TWIN CUTOFF A", 20, 20000, 600},
    {"TWIN CUTOFF B", 20, 20000, 1800},
    {"TWIN RES A", 0, 1, 0.35},
    {"TWIN RES B", 0, 1, 0.35},
    {"TWIN TYPE A", 0, 1, 0},
    {"TWIN TYPE B", 0, 1, 0},
    {"TWIN BALANCE", 0, 1, 0.5},
    {"TWIN LINK", 0, 1, 0},
    {"SCREAM DUAL", 0, 1, 0},
    {"SCREAM HP CUTOFF", 20, 20000, 200},
    {"SCREAM LP CUTOFF", 20, 20000, 2000},
    {"SCREAM HP RES", 0, 1, 0.35},
    {"SCREAM LP RES", 0, 1, 0.35},
    {"GATE TAIL", 0.25, 4, 1},
    {"GATE STRIKE", 0, 1, 1},
    {"OUTPUT", -24, 12, 0},
    {"STEREO SPREAD", 0, 1, 1},
    {"GATE SHAPE", 0, 1, 0},
    {"CHAOS BITE", 0, 1, 0},
    {"PERF XY", 0, 1, 0},
    {"PERF X", 0, 1, 0.5},
    {"PERF Y", 0, 1, 0.35},
    {"PERF WAH", 0, 1, 0},
    {"PERF WAH POS", 0, 1, 0.5},
    {"PERF KILL", 0, 1, 0},
    {"PERF RISE", 0, 1, 0},
    {"PERF DRY", 0, 1, 0},
    {"PERF STRIKE", 0, 1, 0},
}};

// The flavors' names, by FlavorId.
inline constexpr std::array<const char*, kFlavorCount> kFlavorNames = PerFlavor<const char*>(
    {"CREAM", "ACID", "SAND", "SCREAM", "LIQUID", "CHAOS", "GATE", "TWIN", "COMB", "WAH", "CHIP"});

// SOURCE values, after rounding and clamping to 0..2.
inline constexpr int kSourceFollow = 0;
inline constexpr int kSourceWave = 1;
inline constexpr int kSourcePlay = 2;

inline constexpr std::array<const char*, 3> kSourceNames{"FOLLOW", "WAVE", "PLAY"};

// The parameters the engine smooths per sample. The position of an id here is its slot in the engine's
// smoothed values and in every control frame; the four frequencies are held there as log2 Hz.
inline constexpr int kSmoothedCount = 13;
inline constexpr std::array<ParamId, kSmoothedCount> kSmoothedParamIds{
    kParamPeak,        kParamTwinCutoffA,  kParamTwinCutoffB,    kParamTwinResA,       kParamTwinResB,
    kParamTwinBalance, kParamStereoSpread, kParamScreamHpCutoff, kParamScreamLpCutoff, kParamScreamHpRes,
    kParamScreamLpRes, kParamGateTail,     kParamGateShape};

inline constexpr int kSlotPeak = 0;
inline constexpr int kSlotTwinCutoffA = 1;
inline constexpr int kSlotTwinCutoffB = 2;
inline constexpr int kSlotTwinResA = 3;
inline constexpr int kSlotTwinResB = 4;
inline constexpr int kSlotScreamHpCutoff = 7;
inline constexpr int kSlotScreamLpCutoff = 8;
inline constexpr int kSlotScreamHpRes = 9;
inline constexpr int kSlotScreamLpRes = 10;

// True for the four smoothed ids that are held as log2 Hz.
[[nodiscard]] constexpr bool IsSmoothedFrequency(ParamId id) {
  return id == kParamTwinCutoffA || id == kParamTwinCutoffB || id == kParamScreamHpCutoff ||
         id == kParamScreamLpCutoff;
}

// The least oversampling factor each flavor needs, indexed by FlavorId.
inline constexpr std::array<int, kFlavorCount> kMinOversampling =
    PerFlavor<int>({2, 2, 2, 2, 2, 4, 2, 2, 2, 2, 2});

// kMinOversampling for any number; a flavor number outside 0..10 needs 2.
[[nodiscard]] constexpr int MinOversamplingFor(int flavor) {
  return flavor >= 0 && flavor < kFlavorCount ? kMinOversampling[static_cast<unsigned>(flavor)] : 2;
}

// Limits value to the id's row: below min gives min, anything else the smaller of max and the value.
// Written with two comparisons that are both false for NaN, so a NaN comes out as max and never escapes;
// +inf gives max and -inf gives min. The id must lie in 0..41.
[[nodiscard]] double ClampParam(ParamId id, double value);

// Rounds to the nearest integer, halves away from zero (2.5 -> 3, -2.5 -> -3).
[[nodiscard]] double RoundHalfAwayFromZero(double value);

// The integer value of FLAVOR or SOURCE: clamped to its row, then rounded halves away from zero.
[[nodiscard]] int IntegerParam(ParamId id, double value);

} // namespace fe
