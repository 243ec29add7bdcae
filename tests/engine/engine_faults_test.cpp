/*
 * Each test renders the same input through engines set up in two ways and compares the results
 * exactly. One side gets bad input: non-finite samples, out-of-range sample rates, block sizes
 * that are zero, negative or too large, unknown parameter ids, or calls made before Prepare. The
 * other side gets the value it should be treated as. No tolerance is used, so any difference at
 * all makes a test fail.
 */
#include "engine/engine.h"
#include "tests/engine/support/engine_harness.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(EngineFaults, NonFiniteInputSamplesEnterAsSilence) {
  std::vector<float> clean = fe_test::MonoNoise(2048, 21, 0.5f);
  std::vector<float> poisoned = clean;
  const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity()};
  for (std::size_t i = 0; i < 3; ++i) {
    // The bad samples land at frames 100, 800 and 1500. The clean copy has an exact zero at each
    // of those frames.
    poisoned[100 + 700 * i] = bad[i];
    clean[100 + 700 * i] = 0.0f;
  }
  // The same comparison is run with two flavors, each in its own pair of new engines.
  for (const int flavor : {fe::kFlavorCream, fe::kFlavorTwin}) {
    fe::Engine a;
    fe::Engine b;
    fe_test::PrepareWith(a, 48000, 256, {{fe::kParamFlavor, flavor}, {fe::kParamMix, 0.5}});
    fe_test::PrepareWith(b, 48000, 256, {{fe::kParamFlavor, flavor}, {fe::kParamMix, 0.5}});
    std::vector<float> left = poisoned;
    std::vector<float> right = poisoned;
    std::vector<float> cleanLeft = clean;
    std::vector<float> cleanRight = clean;
    fe_test::RenderInPlace(a, left, right, 256);
    fe_test::RenderInPlace(b, cleanLeft, cleanRight, 256);
    // Bit-for-bit equality: a NaN or infinity must leave the same output as a zero at that frame,
    // in both channels.
    EXPECT_EQ(left, cleanLeft) << flavor;
    EXPECT_EQ(right, cleanRight) << flavor;
  }
}

// A rate that is not finite and positive counts as 48 kHz; others are held inside 8 kHz .. 768 kHz.
TEST(EngineFaults, SampleRatesOutsideTheSupportedRangeRenderAsTheirSubstitute) {
  struct Case {
    double given;
    double meant;
  };
  // Out-of-range rates are clamped: 100 Hz is raised to 8000 and 1e12 is lowered to 768000. NaN,
  // the infinities, zero and negative rates all fall back to 48000.
  const Case cases[] = {{kNaN, 48000},   {kInf, 48000}, {-kInf, 48000}, {0, 48000},
                        {-44100, 48000}, {100, 8000},   {1e12, 768000}, {1e300, 768000}};
  const std::vector<float> input = fe_test::MonoNoise(1500, 22, 0.5f);
  for (const Case& c : cases) {
    std::vector<float> outputs[2];
    for (int k = 0; k < 2; ++k) {
      fe::Engine engine;
      // With k 0 the engine is prepared at the given rate, and with k 1 at the rate it should
      // count as. Both get the same noise.
      fe_test::PrepareWith(engine, k == 0 ? c.given : c.meant, 512, {{fe::kParamMove, 0.5}});
      outputs[k] = input;
      std::vector<float> none;
      fe_test::RenderInPlace(engine, outputs[k], none, 512);
    }
    EXPECT_EQ(outputs[0], outputs[1]) << c.given;
    for (const float sample : outputs[0]) {
      // Beyond matching, no sample may be NaN or infinite for any of these rates.
      ASSERT_TRUE(std::isfinite(sample)) << c.given;
    }
  }
}

// More frames than prepared are worked in prepared-size pieces; odd block lengths never overrun.
TEST(EngineFaults, LongerBlocksThanPreparedWorkInPieces) {
  struct Case {
    int preparedBlock;
    int meantBlock;
  };
  // A prepared size of 0 or -5 must behave like 64, and INT_MAX like 65536. With 65536, all 1000
  // frames fit in one piece.
  for (const Case c : {Case{64, 64}, Case{0, 64}, Case{-5, 64}, Case{INT_MAX, 65536}}) {
    fe::Engine oneCall;
    fe::Engine pieces;
    fe_test::PrepareWith(oneCall, 48000, c.preparedBlock, {});
    fe_test::PrepareWith(pieces, 48000, c.meantBlock, {});
    std::vector<float> left = fe_test::MonoNoise(1000, 23, 0.5f);
    std::vector<float> right = fe_test::MonoNoise(1000, 24, 0.5f);
    std::vector<float> left2 = left;
    std::vector<float> right2 = right;
    // One call of 1000 frames, more than the engine was prepared for, compared with the same
    // frames sent in calls of the meant size.
    oneCall.Process(left.data(), right.data(), 1000, nullptr);
    fe_test::RenderInPlace(pieces, left2, right2, c.meantBlock);
    EXPECT_EQ(left, left2) << c.preparedBlock;
    EXPECT_EQ(right, right2) << c.preparedBlock;
  }
}

TEST(EngineFaults, ParameterIdsOutsideTheTableAreIgnored) {
  std::vector<float> outputs[2];
  for (int k = 0; k < 2; ++k) {
    fe::Engine engine;
    fe_test::PrepareWith(engine, 48000, 256, {});
    if (k == 1) {
      // The ids are one below the table, one past its end, and two values far outside it. Setting
      // them must change nothing.
      for (const int id : {-1, fe::kParamCount, 1000, -1000000}) {
        engine.SetParam(id, 0.9);
      }
    }
    outputs[k] = fe_test::MonoNoise(1024, 25, 0.5f);
    std::vector<float> none;
    fe_test::RenderInPlace(engine, outputs[k], none, 256);
  }
  EXPECT_EQ(outputs[0], outputs[1]);
}

TEST(EngineFaults, BeforePrepareEverythingIsSafeAndProcessWritesSilence) {
  fe::Engine engine;
  for (int id = 0; id < fe::kParamCount; ++id) {
    engine.SetParam(id, 0.75);
  }
  // Every public entry point is called on an engine that has never been prepared.
  engine.NoteOn(64, 1.0);
  engine.Strike(1.0);
  engine.PerformStrike(1.0);
  engine.SnapSmoothing();
  engine.SetTempo(90);
  std::vector<float> left(300, 0.5f);
  std::vector<float> right(300, -0.5f);
  engine.Process(left.data(), right.data(), 300, nullptr);
  engine.Process(left.data(), nullptr, 300, nullptr);
  // Left is processed twice, first in stereo and then in mono, and right only in the stereo call.
  // Both must end up as all zeros, although they started at 0.5 and -0.5.
  EXPECT_EQ(left, std::vector<float>(300, 0.0f));
  EXPECT_EQ(right, std::vector<float>(300, 0.0f));
}

} // namespace
