/*
 * Builds the factory preset table. Each Row gives a preset's name, hint and flavor, the main
 * values that differ from their defaults, and any other parameter by ParamId; BuildFactoryPresets
 * expands every row onto a full set of defaults. GetFactoryPresets builds the table once and
 * returns the same pointer on every call.
 */
#include "plugin/factory_presets.h"

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <utility>

namespace {

using namespace fe;

// SPEED from a time or a rate, through the inverse of the engine's SPEED mapping for the source: the
// quotient is taken first, then divided by the logarithm of the mapping's range.
double FollowSpeed(double releaseMs) {
  // Follow: 20 ms gives 0 and 2000 ms gives 1; FollowSpeed(140) = ln 7 / ln 100 ≈ 0.423.
  return std::log(releaseMs / 20.0) / std::log(100.0);
}
double PlaySpeed(double releaseMs) {
  // Play: 20 ms gives 0 and 4000 ms gives 1; PlaySpeed(180) = ln 9 / ln 200 ≈ 0.415.
  return std::log(releaseMs / 20.0) / std::log(200.0);
}
double WaveSpeed(double rateHz) {
  // Wave: 0.05 Hz gives 0 and 2000 Hz gives 1; WaveSpeed(0.3) = ln 6 / ln 40000 ≈ 0.169. None of
  // the three clamps, so a time or rate outside its range yields a value below 0 or above 1.
  return std::log(rateHz / 0.05) / std::log(40000.0);
}

// Reads the spec table by index, so id must lie within kParamSpecs.
constexpr double Default(ParamId id) {
  return kParamSpecs[static_cast<std::size_t>(id)].defaultValue;
}

// One preset: its name, the material it is made for, and every value that differs from its parameter's
// default (the others by ParamId).
struct Row {
  // Stored by pointer in FactoryPreset; string literals live for the whole process.
  const char* name;
  const char* hint;
  // Has no default of its own, so each row names it.
  int flavor;
  double cutoffHz = Default(kParamCutoff);
  double peak = Default(kParamPeak);
  double type = Default(kParamType);
  double drive = Default(kParamDrive);
  // Defaults to kSourceFollow, not to a value read from kParamSpecs.
  int source = kSourceFollow;
  double move = Default(kParamMove);
  double speed = Default(kParamSpeed);
  double mix = Default(kParamMix);
  double keyTrack = Default(kParamKeyTrack);
  double outputDb = Default(kParamOutput);
  // Applied after the named fields, so an entry here wins over them; most rows leave it empty.
  std::initializer_list<std::pair<ParamId, double>> others = {};
};

} // namespace

// Designated initialisers must follow Row's field order, so a row that names its fields out of
// that order does not compile.
void BuildFactoryPresets(FactoryPreset (&table)[kFactoryPresetCount]) {
  // One preset per row; each names only the values that differ from their parameter's default.
  // clang-format off
  const Row rows[kFactoryPresetCount] = {
      {.name = "Init", .hint = "Any audio", .flavor = kFlavorCream},
      {.name = "CREAM - Velvet Ladder", .hint = "Saw/sub bass", .flavor = kFlavorCream, .cutoffHz = 350,
       .peak = 0.25, .drive = 0.2, .move = 0.25, .speed = FollowSpeed(140), .keyTrack = 0, .outputDb = 2.8},
      {.name = "CREAM - Rubber Funk", .hint = "Plucked bass or muted guitar", .flavor = kFlavorCream,
       .cutoffHz = 550, .peak = 0.55, .type = 0.5, .drive = 0.15, .move = 0.35, .speed = FollowSpeed(100),
       .keyTrack = 0, .outputDb = -3.5},
      {.name = "ACID - Warehouse Squelch", .hint = "Saw bass sequence plus MIDI", .flavor = kFlavorAcid,
       .cutoffHz = 250, .peak = 0.8, .type = 0.05, .drive = 0.35, .source = kSourcePlay, .move = 0.6,
       .speed = PlaySpeed(180), .keyTrack = 0, .outputDb = -3.5},
      {.name = "ACID - Silver Wire", .hint = "Square bass sequence plus MIDI", .flavor = kFlavorAcid,
       .cutoffHz = 750, .peak = 0.9, .type = 0.55, .drive = 0.45, .source = kSourcePlay, .move = 0.35,
       .speed = PlaySpeed(90), .keyTrack = 0, .outputDb = -0.5},
      {.name = "SAND - Wasp Nest", .hint = "Saw bass or drum loop", .flavor = kFlavorSand, .cutoffHz = 800,
       .peak = 0.75, .drive = 0.55, .move = 0.2, .speed = FollowSpeed(80), .keyTrack = 0, .outputDb = -6.7},
      {.name = "SAND - Hollow Rotor", .hint = "Sustained chord or noise", .flavor = kFlavorSand, .peak = 0.45,
       .type = 0.5, .drive = 0.25, .source = kSourceWave, .move = 0.2, .speed = WaveSpeed(0.3), .keyTrack = 0,
       .outputDb = -4.9},
      {.name = "SCREAM - Twin Peaks Growl", .hint = "Saw bass", .flavor = kFlavorScream, .drive = 0.5,
       .move = 0.2, .speed = FollowSpeed(120), .keyTrack = 0, .outputDb = -3.2,
       .others = {{kParamScreamDual, 1}, {kParamScreamHpCutoff, 120}, {kParamScreamLpCutoff, 1200},
                  {kParamScreamHpRes, 0.65}, {kParamScreamLpRes, 0.75}}},
      {.name = "SCREAM - Broken Radio", .hint = "Vocal or drum loop", .flavor = kFlavorScream, .drive = 0.6,
       .keyTrack = 0, .outputDb = 6,
       .others = {{kParamScreamDual, 1}, {kParamScreamHpCutoff, 600}, {kParamScreamLpCutoff, 2400},
                  {kParamScreamLpRes, 0.55}}},
      {.name = "LIQUID - Silk Sweep", .hint = "Saw chord pad", .flavor = kFlavorLiquid, .cutoffHz = 1500,
       .peak = 0.3, .source = kSourceWave, .move = 0.15, .speed = WaveSpeed(0.12), .keyTrack = 0,
       .outputDb = -3.7},
      {.name = "LIQUID - Dub Glass", .hint = "Short chord stabs", .flavor = kFlavorLiquid, .cutoffHz = 550,
       .peak = 0.65, .drive = 0.15, .move = 0.25, .speed = FollowSpeed(250), .keyTrack = 0,
       .outputDb = -10.9},
      {.name = "CHAOS - Railed Bass", .hint = "Low saw or square riff", .flavor = kFlavorChaos,
       .cutoffHz = 300, .peak = 0.88, .drive = 0.45, .move = 0.2, .speed = FollowSpeed(100), .keyTrack = 0,
       .outputDb = -14.6, .others = {{kParamChaosBite, 0.65}}},
      {.name = "CHAOS - Factory Siren", .hint = "Sustained synth or noise", .flavor = kFlavorChaos,
       .peak = 0.95, .type = 1, .drive = 0.35, .source = kSourceWave, .move = 0.12, .speed = WaveSpeed(0.7),
       .keyTrack = 0, .outputDb = -12.1, .others = {{kParamChaosBite, 0.85}}},
      {.name = "GATE - Wooden Steps", .hint = "Continuous triangle/sine plus MIDI", .flavor = kFlavorGate,
       .cutoffHz = 4000, .peak = 0.15, .type = 0.5, .drive = 0, .source = kSourcePlay, .keyTrack = 0,
       .outputDb = 6, .others = {{kParamGateTail, 0.5}, {kParamGateStrike, 0.8}, {kParamGateShape, 0.8}}},
      {.name = "GATE - Felt Lantern", .hint = "Sustained soft chord/noise plus MIDI", .flavor = kFlavorGate,
       .cutoffHz = 2500, .peak = 0.1, .type = 0.5, .drive = 0, .source = kSourcePlay, .keyTrack = 0,
       .outputDb = 6, .others = {{kParamGateTail, 1.8}, {kParamGateStrike, 0.65}, {kParamGateShape, 0.1}}},
      {.name = "TWIN - Stereo Vowels", .hint = "Bright sustained chord", .flavor = kFlavorTwin,
       .source = kSourceWave, .move = 0.15, .speed = WaveSpeed(0.2), .keyTrack = 0, .outputDb = -4.7,
       .others = {{kParamTwinResA, 0.65}, {kParamTwinResB, 0.65}}},
      {.name = "TWIN - Crossed Air", .hint = "Pad or room/overhead loop", .flavor = kFlavorTwin,
       .keyTrack = 0, .outputDb = -1.3,
       .others = {{kParamTwinCutoffA, 900}, {kParamTwinCutoffB, 900}, {kParamTwinResA, 0.25},
                  {kParamTwinResB, 0.25}, {kParamTwinTypeB, 1}}},
      {.name = "COMB - Struck Strings", .hint = "Drum loop or percussion plus MIDI", .flavor = kFlavorComb,
       .cutoffHz = 261.63, .peak = 0.88, .drive = 0.15, .source = kSourcePlay, .mix = 0.8, .outputDb = 6},
      {.name = "COMB - Jet Stream", .hint = "Pad, guitar or drum bus", .flavor = kFlavorComb, .cutoffHz = 700,
       .peak = 0.6, .type = 1, .source = kSourceWave, .move = 0.55, .speed = WaveSpeed(0.08), .keyTrack = 0,
       .outputDb = 1.2},
      {.name = "WAH - Envelope Clav", .hint = "Clean funk guitar or clav", .flavor = kFlavorWah,
       .cutoffHz = 380, .peak = 0.75, .type = 1, .drive = 0.2, .move = 0.75, .speed = FollowSpeed(90),
       .keyTrack = 0, .outputDb = 5.1},
      {.name = "WAH - Rocking Pedal", .hint = "Driven guitar or saw bass", .flavor = kFlavorWah,
       .cutoffHz = 850, .peak = 0.7, .drive = 0.45, .source = kSourceWave, .move = 0.45,
       .speed = WaveSpeed(0.9), .keyTrack = 0, .outputDb = 0.6},
      {.name = "CHIP - Breadbin Bass", .hint = "Saw or square bass", .flavor = kFlavorChip, .cutoffHz = 420,
       .peak = 0.65, .drive = 0.4, .move = 0.45, .speed = FollowSpeed(160), .keyTrack = 0, .outputDb = -0.8},
      {.name = "CHIP - Notch Arcade", .hint = "Chord stabs or arpeggio", .flavor = kFlavorChip,
       .cutoffHz = 1400, .peak = 0.5, .type = 1, .drive = 0.25, .source = kSourceWave, .move = 0.5,
       .speed = WaveSpeed(6), .keyTrack = 0, .outputDb = 0.3},
  };
  // clang-format on

  FactoryPreset built[kFactoryPresetCount];
  // The rows are expanded into a local array first; table is written only after every preset is
  // built.
  for (int i = 0; i < kFactoryPresetCount; ++i) {
    const Row& row = rows[i];
    FactoryPreset& preset = built[i];
    preset.name = row.name;
    preset.hint = row.hint;
    // Every parameter not named below, the perform ones included, keeps its spec default.
    preset.values = DefaultParamValues();
    // The eleven main fields are written for every preset, even where they equal the default.
    preset.values[kParamFlavor] = row.flavor;
    // Example: Init names only its flavor, so apart from FLAVOR set to kFlavorCream and SOURCE set
    // to kSourceFollow it holds the defaults.
    preset.values[kParamCutoff] = row.cutoffHz;
    preset.values[kParamPeak] = row.peak;
    preset.values[kParamType] = row.type;
    preset.values[kParamDrive] = row.drive;
    preset.values[kParamSource] = row.source;
    preset.values[kParamMove] = row.move;
    // SPEED arrives already mapped: rows pass it through FollowSpeed, PlaySpeed or WaveSpeed, or
    // keep the spec default.
    preset.values[kParamSpeed] = row.speed;
    preset.values[kParamMix] = row.mix;
    preset.values[kParamKeyTrack] = row.keyTrack;
    preset.values[kParamOutput] = row.outputDb;
    // Example: SCREAM - Broken Radio sets SCREAM DUAL to 1 and the high-pass cutoff to 600 here,
    // over the defaults.
    for (const auto& [id, value] : row.others) {
      preset.values[static_cast<std::size_t>(id)] = value;
    }
  }
  for (int i = 0; i < kFactoryPresetCount; ++i) {
    // Plain copies: the name and hint pointers still refer to the same literals.
    table[i] = built[i];
  }
}

const FactoryPreset* GetFactoryPresets() {
  // A function-local static is initialised once, and concurrent first callers wait for it.
  static const auto* const table = [] {
    // The inner static array outlives the lambda, so the returned pointer stays valid for the rest
    // of the process.
    static FactoryPreset presets[kFactoryPresetCount];
    BuildFactoryPresets(presets);
    return presets;
  }();
  return table;
}
