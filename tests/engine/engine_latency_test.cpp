/*
 * Checks the latency and oversampling that quality and flavor choose. LatencyFor gives 46 frames
 * or 31 frames, and the oversampling factor is 4 or 2 to match. At MIX 0 the output must be the
 * input delayed by exactly the reported latency.
 */
#include "engine/engine.h"
#include "tests/engine/support/engine_harness.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(LatencyFor, FollowsQualityAndTheFlavorsMinimum) {
  struct Case {
    int flavor;
    bool highQuality;
    int latency;
  };
  // Chaos at low quality still gets 46 frames, the flavor's minimum. Ids -1 and 11 get what
  // quality alone gives.
  const Case cases[] = {{fe::kFlavorChaos, false, 46},
                        {fe::kFlavorCream, false, 31},
                        {fe::kFlavorCream, true, 46},
                        {-1, false, 31},
                        {11, true, 46},
                        {fe::kFlavorChip, false, 31}};
  for (const Case& c : cases) {
    EXPECT_EQ(fe::LatencyFor(c.flavor, c.highQuality), c.latency) << c.flavor << " " << c.highQuality;
  }
}

// At MIX 0 the output is the input delayed by exactly the reported latency, whatever runs on the wet side.
TEST(Engine, DryPathIsTheInputDelayedByTheLatencyForEveryFlavorAndQuality) {
  const std::vector<float> input = fe_test::MonoNoise(3000, 7, 0.8f);
  for (int flavor = 0; flavor < fe::kFlavorCount; ++flavor) {
    for (const bool highQuality : {false, true}) {
      fe::Engine engine;
      fe_test::PrepareWith(
          engine, 48000, 256,
          {{fe::kParamFlavor, flavor}, {fe::kParamProcessing, highQuality ? 1 : 0}, {fe::kParamMix, 0}});
      const int latency = fe::LatencyFor(flavor, highQuality);
      // A latency of 46 goes with four-times oversampling, and any other latency with two-times.
      EXPECT_EQ(engine.OversamplingFactor(), latency == 46 ? 4 : 2);
      std::vector<float> left = input;
      std::vector<float> right = input;
      fe_test::RenderInPlace(engine, left, right, 256);
      for (std::size_t i = 0; i < input.size(); ++i) {
        const float expected =
            i < static_cast<std::size_t>(latency) ? 0.0f : input[i - static_cast<std::size_t>(latency)];
        ASSERT_EQ(left[i], expected) << "flavor " << flavor << " quality " << highQuality << " frame " << i;
        ASSERT_EQ(right[i], expected) << "flavor " << flavor << " quality " << highQuality << " frame " << i;
      }
    }
  }
}

TEST(Engine, OversamplingFactorFollowsQualityBeforeTheFirstProcess) {
  struct Case {
    double flavor;
    double processing;
    int factor;
  };
  // Processing switches to high quality at 0.5 and above: 0.49 gives factor 2, while 0.5 gives 4.
  // Chaos gives 4 even at processing 0.
  const Case cases[] = {{fe::kFlavorCream, 1, 4},
                        {fe::kFlavorCream, 0, 2},
                        {fe::kFlavorChaos, 0, 4},
                        {fe::kFlavorTwin, 0.5, 4},
                        {fe::kFlavorTwin, 0.49, 2}};
  for (const Case& c : cases) {
    fe::Engine engine;
    // Neither Reset nor Process is called, so the factor must already follow the two SetParam
    // calls.
    engine.Prepare(44100, 128);
    engine.SetParam(fe::kParamFlavor, c.flavor);
    engine.SetParam(fe::kParamProcessing, c.processing);
    EXPECT_EQ(engine.OversamplingFactor(), c.factor) << c.flavor << " " << c.processing;
  }
}

} // namespace
