/*
 * Pins every factory preset: a table of expected main values plus per-preset extra values is laid
 * over the defaults and compared with every parameter, SPEED within a tolerance, and SPEED is also
 * checked exactly against the inverse of its logarithmic mapping. Other cases check that
 * concurrent first callers get one shared table, and that recalling a preset on a plug-in sets
 * every parameter to the table's value and clears a pending ping.
 */
#include <cmath>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "plugin/factory_presets.h"
#include "plugin/tarragon.h"

namespace {

using namespace fe;

// One preset's main values, in the order of the rows below; SPEED is compared separately from the
// rest.
struct PresetRow {
  const char* name;
  int flavor;
  double cutoff, peak, type, drive;
  int source;
  double move, speed, mix, keyTrack, output;
};

// SPEED to nine decimals where it is computed, else the value typed in.
const PresetRow kRows[kFactoryPresetCount] = {
    {"Init", 0, 1200, 0.35, 0, 0.1, 0, 0, 0.4, 1, 1, 0},
    {"CREAM - Velvet Ladder", 0, 350, 0.25, 0, 0.2, 0, 0.25, 0.422549020, 1, 0, 2.8},
    {"CREAM - Rubber Funk", 0, 550, 0.55, 0.5, 0.15, 0, 0.35, 0.349485002, 1, 0, -3.5},
    {"ACID - Warehouse Squelch", 1, 250, 0.8, 0.05, 0.35, 2, 0.6, 0.414702334, 1, 0, -3.5},
    {"ACID - Silver Wire", 1, 750, 0.9, 0.55, 0.45, 2, 0.35, 0.283878313, 1, 0, -0.5},
    {"SAND - Wasp Nest", 2, 800, 0.75, 0, 0.55, 0, 0.2, 0.301029996, 1, 0, -6.7},
    {"SAND - Hollow Rotor", 2, 1200, 0.45, 0.5, 0.25, 1, 0.2, 0.169087594, 1, 0, -4.9},
    {"SCREAM - Twin Peaks Growl", 3, 1200, 0.35, 0, 0.5, 0, 0.2, 0.389075625, 1, 0, -3.2},
    {"SCREAM - Broken Radio", 3, 1200, 0.35, 0, 0.6, 0, 0, 0.4, 1, 0, 6},
    {"LIQUID - Silk Sweep", 4, 1500, 0.3, 0, 0.1, 1, 0.15, 0.082617620, 1, 0, -3.7},
    {"LIQUID - Dub Glass", 4, 550, 0.65, 0, 0.15, 0, 0.25, 0.548455007, 1, 0, -10.9},
    {"CHAOS - Railed Bass", 5, 300, 0.88, 0, 0.45, 0, 0.2, 0.349485002, 1, 0, -14.6},
    {"CHAOS - Factory Siren", 5, 1200, 0.95, 1, 0.35, 1, 0.12, 0.249046739, 1, 0, -12.1},
    {"GATE - Wooden Steps", 6, 4000, 0.15, 0.5, 0, 2, 0, 0.4, 1, 0, 6},
    {"GATE - Felt Lantern", 6, 2500, 0.1, 0.5, 0, 2, 0, 0.4, 1, 0, 6},
    {"TWIN - Stereo Vowels", 7, 1200, 0.35, 0, 0.1, 1, 0.15, 0.130824021, 1, 0, -4.7},
    {"TWIN - Crossed Air", 7, 1200, 0.35, 0, 0.1, 0, 0, 0.4, 1, 0, -1.3},
    {"COMB - Struck Strings", 8, 261.63, 0.88, 0, 0.15, 2, 0, 0.4, 0.8, 1, 6},
    {"COMB - Jet Stream", 8, 700, 0.6, 1, 0.1, 1, 0.55, 0.044354046, 1, 0, 1.2},
    {"WAH - Envelope Clav", 9, 380, 0.75, 1, 0.2, 0, 0.75, 0.326606257, 1, 0, 5.1},
    {"WAH - Rocking Pedal", 9, 850, 0.7, 0, 0.45, 1, 0.45, 0.272763177, 1, 0, 0.6},
    {"CHIP - Breadbin Bass", 10, 420, 0.65, 0, 0.4, 0, 0.45, 0.451544993, 1, 0, -0.8},
    {"CHIP - Notch Arcade", 10, 1400, 0.5, 1, 0.25, 1, 0.5, 0.451793599, 1, 0, 0.3},
};

// The further values that differ from the defaults.
const std::vector<std::pair<int, std::vector<std::pair<ParamId, double>>>> kOthers = {
    {7,
     {{kParamScreamDual, 1},
      {kParamScreamHpCutoff, 120},
      {kParamScreamLpCutoff, 1200},
      {kParamScreamHpRes, 0.65},
      {kParamScreamLpRes, 0.75}}},
    {8,
     {{kParamScreamDual, 1},
      {kParamScreamHpCutoff, 600},
      {kParamScreamLpCutoff, 2400},
      {kParamScreamLpRes, 0.55}}},
    {11, {{kParamChaosBite, 0.65}}},
    {12, {{kParamChaosBite, 0.85}}},
    {13, {{kParamGateTail, 0.5}, {kParamGateStrike, 0.8}, {kParamGateShape, 0.8}}},
    {14, {{kParamGateTail, 1.8}, {kParamGateStrike, 0.65}, {kParamGateShape, 0.1}}},
    {15, {{kParamTwinResA, 0.65}, {kParamTwinResB, 0.65}}},
    {16,
     {{kParamTwinCutoffA, 900},
      {kParamTwinCutoffB, 900},
      {kParamTwinResA, 0.25},
      {kParamTwinResB, 0.25},
      {kParamTwinTypeB, 1}}},
};

// Building the expectation from the defaults means any parameter the rows and extras leave out
// must equal its default.
TEST(FactoryPresets, EveryValueOfEveryPreset) {
  const FactoryPreset* table = GetFactoryPresets();
  for (int i = 0; i < kFactoryPresetCount; ++i) {
    const PresetRow& row = kRows[i];
    SCOPED_TRACE(row.name);
    EXPECT_STREQ(table[i].name, row.name);
    ParamValues expected = DefaultParamValues();
    expected[kParamFlavor] = row.flavor;
    expected[kParamCutoff] = row.cutoff;
    expected[kParamPeak] = row.peak;
    expected[kParamType] = row.type;
    expected[kParamDrive] = row.drive;
    expected[kParamSource] = row.source;
    expected[kParamMove] = row.move;
    expected[kParamMix] = row.mix;
    expected[kParamKeyTrack] = row.keyTrack;
    expected[kParamOutput] = row.output;
    // Extras are keyed by preset index, so index 7 applies to the eighth row.
    for (const auto& [index, others] : kOthers) {
      if (index == i) {
        for (const auto& [id, v] : others) {
          expected[static_cast<std::size_t>(id)] = v;
        }
      }
    }
    for (int id = 0; id < kParamCount; ++id) {
      if (id == kParamSpeed) {
        // The rows give SPEED to nine decimals, so a tolerance of 5e-10 covers that rounding.
        EXPECT_NEAR(table[i].values[kParamSpeed], row.speed, 5e-10);
      } else {
        EXPECT_EQ(table[i].values[static_cast<std::size_t>(id)], expected[static_cast<std::size_t>(id)])
            << kParamSpecs[static_cast<std::size_t>(id)].name;
      }
    }
  }
}

TEST(FactoryPresets, SpeedIsTheExactInverseOfTheEngineMapping) {
  struct Case {
    int preset;
    double quotient;
    double base;
  };
  const Case cases[] = {
      {1, 140.0 / 20, 100},    {3, 180.0 / 20, 200},     {4, 90.0 / 20, 200},   {6, 0.3 / 0.05, 40000},
      {9, 0.12 / 0.05, 40000}, {18, 0.08 / 0.05, 40000}, {21, 160.0 / 20, 100}, {22, 6 / 0.05, 40000},
  };
  const FactoryPreset* table = GetFactoryPresets();
  for (const Case& c : cases) {
    // Exact equality, so the table must compute SPEED the same way: for preset 1, log(140 / 20) /
    // log(100) = log(7) / log(100), about 0.422549, the row's value.
    EXPECT_EQ(table[c.preset].values[kParamSpeed], std::log(c.quotient) / std::log(c.base)) << c.preset;
  }
}

TEST(FactoryPresets, BuiltOnceForConcurrentFirstCallers) {
  const FactoryPreset* seen[2] = {};
  std::thread a([&] { seen[0] = GetFactoryPresets(); });
  std::thread b([&] { seen[1] = GetFactoryPresets(); });
  a.join();
  b.join();
  // Both threads and any later call must get the same table.
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(seen[0], GetFactoryPresets());
}

TEST(FactoryPresets, RecallSetsTheSoundClearsPingAndRestsThePerformSection) {
  for (int index : {0, 7, 17}) {
    SCOPED_TRACE(index);
    Tarragon plugin{iplug::InstanceInfo{}};
    // PING and two performance controls are set to 1 as host automation before the recall.
    for (const int id : {kParamPing, kParamPerfXy, kParamPerfKill}) {
      plugin.GetParam(id)->Set(1);
      plugin.OnParamChange(id, iplug::EParamSource::Host);
    }
    ASSERT_TRUE(plugin.RestorePreset(index));
    // The recall leaves no ping pending.
    EXPECT_EQ(plugin.pendingEvents.pingPending.load(), 0);
    for (int id = 0; id < kParamCount; ++id) {
      // Each parameter must hold the preset's value as the parameter constrains it.
      EXPECT_EQ(
          plugin.GetParam(id)->Value(),
          plugin.GetParam(id)->Constrain(GetFactoryPresets()[index].values[static_cast<std::size_t>(id)]))
          << id;
    }
  }
}

} // namespace
