#include "engine/engine.h"
#include "tests/engine/support/engine_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// At MIX 0 with a constant input the output shows the fade gains alone. After a switch the dry line
// starts empty, so the fade-in multiplies silence until the new latency has passed; a change withdrawn
// during the fade-out still fades out and in, but switches nothing.
TEST(EngineFades, QualityChangeFadesOutSwitchesAndFadesIn) {
  struct Case {
    double rateHz;
    int fadeLen;
    bool withdrawn;
  };
  for (const Case c : {Case{48000, 240, false}, Case{44100, 221, false}, Case{48000, 240, true}}) {
    SCOPED_TRACE(testing::Message() << c.rateHz << " Hz, withdrawn " << c.withdrawn);
    fe::Engine engine;
    fe_test::PrepareWith(engine, c.rateHz, 1000, {{fe::kParamMix, 0}});
    std::vector<float> left(1000, 1.0f);
    std::vector<float> none;
    fe_test::RenderInPlace(engine, left, none, 1000);
    ASSERT_EQ(left.back(), 1.0f);

    engine.SetParam(fe::kParamProcessing, 0);
    EXPECT_EQ(engine.OversamplingFactor(), 4) << "the switch waits for the fade-out";
    std::fill(left.begin(), left.end(), 1.0f);
    engine.Process(left.data(), nullptr, 100, nullptr);
    if (c.withdrawn) {
      engine.SetParam(fe::kParamProcessing, 1);
    }
    engine.Process(left.data() + 100, nullptr, 900, nullptr);
    EXPECT_EQ(engine.OversamplingFactor(), c.withdrawn ? 4 : 2);
    const int gap = c.withdrawn ? 0 : 31;
    for (int i = 0; i < 1000; ++i) {
      double expected = 0.0;
      if (i < c.fadeLen) {
        expected = static_cast<double>(c.fadeLen - i - 1) / c.fadeLen;
      } else {
        const int j = i - c.fadeLen;
        expected = j < gap ? 0.0 : std::min(1.0, static_cast<double>(j + 1) / c.fadeLen);
      }
      ASSERT_EQ(left[static_cast<std::size_t>(i)], static_cast<float>(expected)) << "frame " << i;
    }
  }
}

// Changing to GATE with its level gate closed (TYPE 1, no strikes) leaves the old flavor's output
// weighted by 1 - w: the old pair alone for half the chain latency, then a linear ramp over 10 ms.
TEST(EngineFades, FlavorChangeCrossfadesFromTheOldPair) {
  struct Case {
    double rateHz;
    double processing;
    int xfadeLen;
  };
  for (const Case c : {Case{48000, 1, 480}, Case{48000, 0, 480}, Case{44100, 1, 441}, Case{44100, 0, 441}}) {
    SCOPED_TRACE(testing::Message() << c.rateHz << " Hz, processing " << c.processing);
    const fe_test::ParamList values = {{fe::kParamProcessing, c.processing},
                                       {fe::kParamType, 1},
                                       {fe::kParamPingSense, 0},
                                       {fe::kParamCutoff, 300}};
    fe::Engine switching;
    fe::Engine staying;
    fe_test::PrepareWith(switching, c.rateHz, 256, values);
    fe_test::PrepareWith(staying, c.rateHz, 256, values);
    const int warmUp = 2048;
    std::vector<float> input(4096);
    for (std::size_t i = 0; i < input.size(); ++i) {
      input[i] = static_cast<float>(
          0.5 * std::sin(2.0 * 3.141592653589793 * 2000.0 * static_cast<double>(i) / c.rateHz));
    }
    std::vector<float> a(input.begin(), input.begin() + warmUp);
    std::vector<float> b = a;
    std::vector<float> none;
    fe_test::RenderInPlace(switching, a, none, 256);
    fe_test::RenderInPlace(staying, b, none, 256);
    ASSERT_EQ(a, b);

    switching.SetParam(fe::kParamFlavor, fe::kFlavorGate);
    std::vector<float> after(input.begin() + warmUp, input.end());
    std::vector<float> reference = after;
    fe_test::RenderInPlace(switching, after, none, 256);
    fe_test::RenderInPlace(staying, reference, none, 256);

    const int half = fe::LatencyFor(fe::kFlavorCream, c.processing >= 0.5) / 2;
    for (int i = 0; i < half; ++i) {
      ASSERT_EQ(after[static_cast<std::size_t>(i)], reference[static_cast<std::size_t>(i)]) << i;
    }
    // Once the old pair's output has left the live decimator (64 frames), what remains of
    // out - (1 - w) * old is the new pair's output: here only the slowly decaying tail of
    // the DC blocker it took over. The 2 kHz old signal must leave no trace in it, which a weight one
    // sample off in length or start would.
    const auto worstCurvature = [&](int hold, int length) {
      const auto residual = [&](int i) {
        const double w = std::clamp(static_cast<double>(i + 1 - hold) / length, 0.0, 1.0);
        const auto k = static_cast<std::size_t>(i);
        return static_cast<double>(after[k]) - (1.0 - w) * static_cast<double>(reference[k]);
      };
      double worst = 0.0;
      for (int i = half + 64; i < half + c.xfadeLen + 100; ++i) {
        worst = std::max(worst, std::fabs(residual(i + 1) - 2.0 * residual(i) + residual(i - 1)));
      }
      return worst;
    };
    EXPECT_LT(worstCurvature(half, c.xfadeLen), 1e-5);
    EXPECT_GT(worstCurvature(half, c.xfadeLen + 1), 3e-5);
    EXPECT_GT(worstCurvature(half, c.xfadeLen - 1), 3e-5);
    EXPECT_GT(worstCurvature(half + 1, c.xfadeLen), 3e-5);
    EXPECT_LT(std::fabs(after.back()), 2e-3) << "only the new, closed gate is left";
  }
}

} // namespace
