#include "plugin/factory_presets.h"

#include <cmath>
#include <initializer_list>
#include <utility>

namespace {

using namespace fe;

// SPEED from a time or a rate, through the inverse of the engine's SPEED mapping for the source: the
// quotient is taken first, then divided by the logarithm of the mapping's range.
double FollowSpeed(double releaseMs) {
  return std::log(releaseMs / 20.0) / std::log(100.0);
}
double PlaySpeed(double releaseMs) {
  return std::log(releaseMs / 20.0) / std::log(200.0);
}
double WaveSpeed(double rateHz) {
  return std::log(rateHz / 0.05) / std::log(40000.0);
}

struct Row {
  const char* name;
  const char* hint;
  int flavor;
  double cutoffHz;
  double peak;
  double type;
  double drive;
  int source;
  double move;
  double speed;
  double mix;
  double keyTrack;
  double outputDb;
  std::initializer_list<std::pair<ParamId, double>> others;
};

} // namespace

void BuildFactoryPresets(FactoryPreset (&table)[kFactoryPresetCount]) {
  const Row rows[kFactoryPresetCount] = {
      {"Init", "Any audio", kFlavorCream, 1200, 0.35, 0, 0.1, kSourceFollow, 0, 0.4, 1, 1, 0, {}},
      {"CREAM - Velvet Ladder",
       "Saw/sub bass",
       kFlavorCream,
       350,
       0.25,
       0,
       0.2,
       kSourceFollow,
       0.25,
       FollowSpeed(140),
       1,
       0,
       2.8,
       {}},
      {"CREAM - Rubber Funk",
       "Plucked bass or muted guitar",
       kFlavorCream,
       550,
       0.55,
       0.5,
       0.15,
       kSourceFollow,
       0.35,
       FollowSpeed(100),
       1,
       0,
       -3.5,
       {}},
      {"ACID - Warehouse Squelch",
       "Saw bass sequence plus MIDI",
       kFlavorAcid,
       250,
       0.8,
       0.05,
       0.35,
       kSourcePlay,
       0.6,
       PlaySpeed(180),
       1,
       0,
       -3.5,
       {}},
      {"ACID - Silver Wire",
       "Square bass sequence plus MIDI",
       kFlavorAcid,
       750,
       0.9,
       0.55,
       0.45,
       kSourcePlay,
       0.35,
       PlaySpeed(90),
       1,
       0,
       -0.5,
       {}},
      {"SAND - Wasp Nest",
       "Saw bass or drum loop",
       kFlavorSand,
       800,
       0.75,
       0,
       0.55,
       kSourceFollow,
       0.2,
       FollowSpeed(80),
       1,
       0,
       -6.7,
       {}},
      {"SAND - Hollow Rotor",
       "Sustained chord or noise",
       kFlavorSand,
       1200,
       0.45,
       0.5,
       0.25,
       kSourceWave,
       0.2,
       WaveSpeed(0.3),
       1,
       0,
       -4.9,
       {}},
      {"SCREAM - Twin Peaks Growl",
       "Saw bass",
       kFlavorScream,
       1200,
       0.35,
       0,
       0.5,
       kSourceFollow,
       0.2,
       FollowSpeed(120),
       1,
       0,
       -3.2,
       {{kParamScreamDual, 1},
        {kParamScreamHpCutoff, 120},
        {kParamScreamLpCutoff, 1200},
        {kParamScreamHpRes, 0.65},
        {kParamScreamLpRes, 0.75}}},
      {"SCREAM - Broken Radio",
       "Vocal or drum loop",
       kFlavorScream,
       1200,
       0.35,
       0,
       0.6,
       kSourceFollow,
       0,
       0.4,
       1,
       0,
       6,
       {{kParamScreamDual, 1},
        {kParamScreamHpCutoff, 600},
        {kParamScreamLpCutoff, 2400},
        {kParamScreamLpRes, 0.55}}},
      {"LIQUID - Silk Sweep",
       "Saw chord pad",
       kFlavorLiquid,
       1500,
       0.3,
       0,
       0.1,
       kSourceWave,
       0.15,
       WaveSpeed(0.12),
       1,
       0,
       -3.7,
       {}},
      {"LIQUID - Dub Glass",
       "Short chord stabs",
       kFlavorLiquid,
       550,
       0.65,
       0,
       0.15,
       kSourceFollow,
       0.25,
       FollowSpeed(250),
       1,
       0,
       -10.9,
       {}},
      {"CHAOS - Railed Bass",
       "Low saw or square riff",
       kFlavorChaos,
       300,
       0.88,
       0,
       0.45,
       kSourceFollow,
       0.2,
       FollowSpeed(100),
       1,
       0,
       -14.6,
       {{kParamChaosBite, 0.65}}},
      {"CHAOS - Factory Siren",
       "Sustained synth or noise",
       kFlavorChaos,
       1200,
       0.95,
       1,
       0.35,
       kSourceWave,
       0.12,
       WaveSpeed(0.7),
       1,
       0,
       -12.1,
       {{kParamChaosBite, 0.85}}},
      {"GATE - Wooden Steps",
       "Continuous triangle/sine plus MIDI",
       kFlavorGate,
       4000,
       0.15,
       0.5,
       0,
       kSourcePlay,
       0,
       0.4,
       1,
       0,
       6,
       {{kParamGateTail, 0.5}, {kParamGateStrike, 0.8}, {kParamGateShape, 0.8}}},
      {"GATE - Felt Lantern",
       "Sustained soft chord/noise plus MIDI",
       kFlavorGate,
       2500,
       0.1,
       0.5,
       0,
       kSourcePlay,
       0,
       0.4,
       1,
       0,
       6,
       {{kParamGateTail, 1.8}, {kParamGateStrike, 0.65}, {kParamGateShape, 0.1}}},
      {"TWIN - Stereo Vowels",
       "Bright sustained chord",
       kFlavorTwin,
       1200,
       0.35,
       0,
       0.1,
       kSourceWave,
       0.15,
       WaveSpeed(0.2),
       1,
       0,
       -4.7,
       {{kParamTwinResA, 0.65}, {kParamTwinResB, 0.65}}},
      {"TWIN - Crossed Air",
       "Pad or room/overhead loop",
       kFlavorTwin,
       1200,
       0.35,
       0,
       0.1,
       kSourceFollow,
       0,
       0.4,
       1,
       0,
       -1.3,
       {{kParamTwinCutoffA, 900},
        {kParamTwinCutoffB, 900},
        {kParamTwinResA, 0.25},
        {kParamTwinResB, 0.25},
        {kParamTwinTypeB, 1}}},
      {"COMB - Struck Strings",
       "Drum loop or percussion plus MIDI",
       kFlavorComb,
       261.63,
       0.88,
       0,
       0.15,
       kSourcePlay,
       0,
       0.4,
       0.8,
       1,
       6,
       {}},
      {"COMB - Jet Stream",
       "Pad, guitar or drum bus",
       kFlavorComb,
       700,
       0.6,
       1,
       0.1,
       kSourceWave,
       0.55,
       WaveSpeed(0.08),
       1,
       0,
       1.2,
       {}},
      {"WAH - Envelope Clav",
       "Clean funk guitar or clav",
       kFlavorWah,
       380,
       0.75,
       1,
       0.2,
       kSourceFollow,
       0.75,
       FollowSpeed(90),
       1,
       0,
       5.1,
       {}},
      {"WAH - Rocking Pedal",
       "Driven guitar or saw bass",
       kFlavorWah,
       850,
       0.7,
       0,
       0.45,
       kSourceWave,
       0.45,
       WaveSpeed(0.9),
       1,
       0,
       0.6,
       {}},
      {"CHIP - Breadbin Bass",
       "Saw or square bass",
       kFlavorChip,
       420,
       0.65,
       0,
       0.4,
       kSourceFollow,
       0.45,
       FollowSpeed(160),
       1,
       0,
       -0.8,
       {}},
      {"CHIP - Notch Arcade",
       "Chord stabs or arpeggio",
       kFlavorChip,
       1400,
       0.5,
       1,
       0.25,
       kSourceWave,
       0.5,
       WaveSpeed(6),
       1,
       0,
       0.3,
       {}},
  };

  FactoryPreset built[kFactoryPresetCount];
  for (int i = 0; i < kFactoryPresetCount; ++i) {
    const Row& row = rows[i];
    FactoryPreset& preset = built[i];
    preset.name = row.name;
    preset.hint = row.hint;
    preset.values = DefaultParamValues();
    preset.values[kParamFlavor] = row.flavor;
    preset.values[kParamCutoff] = row.cutoffHz;
    preset.values[kParamPeak] = row.peak;
    preset.values[kParamType] = row.type;
    preset.values[kParamDrive] = row.drive;
    preset.values[kParamSource] = row.source;
    preset.values[kParamMove] = row.move;
    preset.values[kParamSpeed] = row.speed;
    preset.values[kParamMix] = row.mix;
    preset.values[kParamKeyTrack] = row.keyTrack;
    preset.values[kParamOutput] = row.outputDb;
    for (const auto& [id, value] : row.others) {
      preset.values[static_cast<std::size_t>(id)] = value;
    }
  }
  for (int i = 0; i < kFactoryPresetCount; ++i) {
    table[i] = built[i];
  }
}

const FactoryPreset* GetFactoryPresets() {
  // A function-local static is initialised once, and concurrent first callers wait for it.
  static const auto* const table = [] {
    static FactoryPreset presets[kFactoryPresetCount];
    BuildFactoryPresets(presets);
    return presets;
  }();
  return table;
}
