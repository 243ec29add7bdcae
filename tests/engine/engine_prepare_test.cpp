// Preparing again, as hosts do on every activation and deactivation: at the same rate and block size
// the engine reuses what it has and allocates nothing, yet starts exactly as a new engine would.

#include "alloc_counter.h"
#include "engine/engine.h"
#include "tests/engine/support/engine_harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Settings {
  int flavor;
  double processing;
};

// Values that reach every flavor's own parameters away from their defaults.
fe_test::ParamList ValuesFor(const Settings& s) {
  return {{fe::kParamFlavor, s.flavor},
          {fe::kParamProcessing, s.processing},
          {fe::kParamCutoff, 700},
          {fe::kParamPeak, 0.85},
          {fe::kParamType, 0.4},
          {fe::kParamDrive, 0.7},
          {fe::kParamSource, fe::kSourcePlay},
          {fe::kParamTwinDual, 0},
          {fe::kParamScreamDual, 1},
          {fe::kParamGateShape, 0.8},
          {fe::kParamGateTail, 3},
          {fe::kParamChaosBite, 1},
          {fe::kParamStereoSpread, 0.6},
          {fe::kParamTwinTypeA, 0.7}};
}

// What the plug-in does after every Prepare: all values but the two momentary ones.
void SendValues(fe::Engine& engine, const fe_test::ParamList& values) {
  for (int id = 0; id < fe::kParamCount; ++id) {
    if (id != fe::kParamPing && id != fe::kParamPerfStrike) {
      engine.SetParam(id, fe::kParamSpecs[static_cast<std::size_t>(id)].defaultValue);
    }
  }
  for (const auto& [id, value] : values) {
    engine.SetParam(id, value);
  }
}

// Leaves state everywhere a Prepare must clear: the current pair and another flavor's pair, the fading
// pair, the modulator, the perform section, the quality fade, the mono path.
void RunBusy(fe::Engine& engine, const Settings& s) {
  std::vector<float> left = fe_test::MonoNoise(512, 3, 0.8f);
  std::vector<float> right = fe_test::MonoNoise(512, 4, 0.8f);
  const int other = (s.flavor + 3) % fe::kFlavorCount;
  for (int call = 0; call < 12; ++call) {
    engine.SetParam(fe::kParamFlavor, call % 4 < 2 ? s.flavor : other);
    engine.SetParam(fe::kParamProcessing, call % 6 < 3 ? s.processing : 1 - s.processing);
    engine.SetParam(fe::kParamPerfRise, call % 5 == 1 ? 1 : 0);
    engine.SetParam(fe::kParamPerfXy, call % 3 == 0 ? 1 : 0);
    engine.SetParam(fe::kParamPeak, 0.6 + 0.03 * call);
    engine.NoteOn(50 + call, 0.9);
    engine.Strike(0.8);
    engine.PerformStrike(0.6);
    engine.Process(left.data(), call % 4 == 3 ? nullptr : right.data(), 200 + 20 * call, nullptr);
  }
  engine.NoteOn(67, 1.0); // still held at the next Prepare, as a note may be
}

std::vector<float> RenderAfter(fe::Engine& engine) {
  std::vector<float> left = fe_test::MonoNoise(4096, 21, 0.6f);
  std::vector<float> right = fe_test::MonoNoise(4096, 22, 0.6f);
  engine.NoteOn(60, 0.7);
  fe_test::RenderInPlace(engine, left, right, 128);
  left.insert(left.end(), right.begin(), right.end());
  return left;
}

TEST(EnginePrepare, PreparingAgainStartsAsANewEngineAndAllocatesOnlyForANewRateOrBlockSize) {
  struct Case {
    double rate;
    int maxBlock;
    bool allocationFree;
  };
  const Case cases[] = {{48000, 256, true}, {44100, 256, false}, {48000, 512, false}};
  for (int flavor = 0; flavor < fe::kFlavorCount; ++flavor) {
    for (const double processing : {0.0, 1.0}) {
      const Settings settings{flavor, processing};
      const fe_test::ParamList values = ValuesFor(settings);
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(fe::kFlavorNames[static_cast<std::size_t>(flavor)]) + " processing " +
                     std::to_string(processing) + " at " + std::to_string(c.rate) + " Hz, " +
                     std::to_string(c.maxBlock));
        // The core settings survive a Prepare, so both engines hold the plug-in's values when prepared, as
        // the plug-in's engine does: it has been sent them with every block.
        fe::Engine used;
        used.Prepare(48000, 256);
        SendValues(used, values);
        RunBusy(used, settings);
        SendValues(used, values);
        {
          fe_test::AllocationCounter counter;
          used.Prepare(c.rate, c.maxBlock);
          if (c.allocationFree) {
            EXPECT_EQ(counter.Count(), 0u);
          }
        }
        SendValues(used, values);

        fe::Engine fresh;
        fresh.NoteOn(67, 1.0);
        SendValues(fresh, values);
        fresh.Prepare(c.rate, c.maxBlock);
        SendValues(fresh, values);

        EXPECT_EQ(RenderAfter(used), RenderAfter(fresh));
      }
    }
  }
}

} // namespace
