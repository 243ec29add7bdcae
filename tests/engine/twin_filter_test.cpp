/*
 * Checks the TWIN filter flavor in dual mode, where filter A and filter B are mixed into each
 * channel by balance and spread, and in single mode, where both channels must match. The first
 * test renders filter A alone and filter B alone as references, then requires every output sample
 * to equal a weighted sum of them. The second renders both channels in single mode with settings
 * that would silence the right channel in dual mode. The third goes through the whole Engine with
 * noise input. It moves one filter's cutoff at a time and checks whether each channel's output
 * changes.
 */
#include "engine/engine.h"
#include "engine/flavors/twin_filter.h"
#include "engine/params.h"
#include "tests/engine/support/engine_harness.h"

#include <gtest/gtest.h>

namespace fe {
namespace {

constexpr double kRateHz = 96000.0;
// Dual-mode outputs are compared with linear mixes of separately rendered references, so only
// rounding differences are allowed.
constexpr double kGainTolerance = 1e-12;

struct TwinSettings {
  double balance;
  double spread;
};

// A dual-mode TWIN with A as a 300 Hz low-pass and B as a 3 kHz high-pass, so the two are easy to
// tell apart in the output.
std::vector<double> RunDual(int channel, TwinSettings settings, const std::vector<double>& input) {
  fe_test::FlavorRig<TwinFilter> rig(kRateHz, 1200.0, 0.0, 0.0);
  rig.flavor.SetChannel(channel);
  rig.flavor.SetParam(kParamCutoff, 1200.0);
  rig.flavor.SetParam(kParamTwinDual, 1.0);
  rig.flavor.SetParam(kParamTwinCutoffA, 300.0);
  rig.flavor.SetParam(kParamTwinCutoffB, 3000.0);
  rig.flavor.SetParam(kParamTwinTypeB, 1.0);
  rig.flavor.SetParam(kParamTwinBalance, settings.balance);
  rig.flavor.SetParam(kParamStereoSpread, settings.spread);
  // Reset after the parameters are set so every run starts from the same filter state; that is
  // what lets separate runs be compared sample by sample.
  rig.flavor.Reset();
  return rig.Run(input);
}

TEST(TwinFilter, DualModeSplitsFiltersAcrossChannelsWithSpread) {
  struct Case {
    const char* name;
    TwinSettings settings;
    double leftGainA, leftGainB, rightGainA, rightGainB;
  };
  // The table fits left = (1−balance)(1+spread)·A + balance(1−spread)·B and right =
  // (1−balance)(1−spread)·A + balance(1+spread)·B; for balance 0.5, spread 0.5, left A is 0.5·1.5
  // = 0.75 and left B is 0.5·0.5 = 0.25.
  const Case cases[] = {
      {"full spread, centred balance: left is A, right is B", {0.5, 1.0}, 1.0, 0.0, 0.0, 1.0},
      {"no spread, centred balance: both halves everywhere", {0.5, 0.0}, 0.5, 0.5, 0.5, 0.5},
      {"half spread leans each side", {0.5, 0.5}, 0.75, 0.25, 0.25, 0.75},
      {"full spread, balance on A: right is silent", {0.0, 1.0}, 2.0, 0.0, 0.0, 0.0},
      {"no spread, balance on B", {1.0, 0.0}, 0.0, 1.0, 0.0, 1.0},
  };
  // Balance 0 and 1 without spread give filter A and filter B alone at unity.
  const std::vector<double> input = fe_test::Sine(1000.0, kRateHz, 4096, 0.3);
  const std::vector<double> onlyA = RunDual(0, {0.0, 0.0}, input);
  const std::vector<double> onlyB = RunDual(0, {1.0, 0.0}, input);
  // Both references must carry signal at the 1 kHz probe, or any case with a zero gain would pass
  // trivially.
  ASSERT_GT(fe_test::Rms(onlyA), 0.01);
  ASSERT_GT(fe_test::Rms(onlyB), 0.01);

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> left = RunDual(0, c.settings, input);
    const std::vector<double> right = RunDual(1, c.settings, input);
    for (std::size_t n = 0; n < input.size(); ++n) {
      // The sample index is streamed into the failure message to show where a mix first diverges.
      ASSERT_NEAR(left[n], c.leftGainA * onlyA[n] + c.leftGainB * onlyB[n], kGainTolerance) << n;
      ASSERT_NEAR(right[n], c.rightGainA * onlyA[n] + c.rightGainB * onlyB[n], kGainTolerance) << n;
    }
  }
}

TEST(TwinFilter, SingleModeIgnoresSpreadAndBalance) {
  const std::vector<double> input = fe_test::Sine(700.0, kRateHz, 2048, 0.3);
  std::vector<double> outputs[2];
  for (const int channel : {0, 1}) {
    fe_test::FlavorRig<TwinFilter> rig(kRateHz, 1000.0, 0.5, 0.3);
    rig.flavor.SetChannel(channel);
    rig.flavor.SetParam(kParamTwinDual, 0.0);
    rig.flavor.SetParam(kParamTwinBalance, 0.0);
    rig.flavor.SetParam(kParamStereoSpread, 1.0);
    rig.flavor.Reset();
    outputs[channel] = rig.Run(input);
  }
  // Exact vector equality: in single mode the channel index must not change a single sample.
  EXPECT_EQ(outputs[0], outputs[1]);
}

// Through the engine, in dual mode: which channel hears which filter, seen by moving one filter's cutoff
// and checking whether a channel's output changes at all.
TEST(TwinFilter, EngineSpreadDecidesWhichChannelHearsWhichFilter) {
  constexpr double kEngineRateHz = 48000.0;
  constexpr int kBlockFrames = 128;
  struct Case {
    const char* name;
    double spread;
    double balance;
    bool leftHearsA, leftHearsB, rightHearsA, rightHearsB;
  };
  const Case cases[] = {
      {"full spread: left is A alone, right is B alone", 1.0, 0.5, true, false, false, true},
      {"no spread: both channels mix A and B", 0.0, 0.5, true, true, true, true},
      {"half spread: both channels still mix", 0.5, 0.5, true, true, true, true},
      {"balance fully on A: B is heard nowhere", 0.0, 0.0, true, false, true, false},
      {"full spread, balance on A: the right channel is silent", 1.0, 0.0, true, false, false, false},
  };
  struct Stereo {
    std::vector<float> left;
    std::vector<float> right;
  };
  const std::vector<float> noise = fe_test::MonoNoise(4800, 12345u, 0.4f);
  const auto render = [&](const Case& c, double cutoffAHz, double cutoffBHz) {
    Engine engine;
    fe_test::PrepareWith(engine, kEngineRateHz, kBlockFrames,
                         {{kParamFlavor, kFlavorTwin},
                          {kParamTwinDual, 1.0},
                          {kParamStereoSpread, c.spread},
                          {kParamTwinBalance, c.balance},
                          {kParamTwinCutoffA, cutoffAHz},
                          {kParamTwinCutoffB, cutoffBHz}});
    // Both channels start as the same mono noise and are filtered in place, so any difference
    // between them comes from the filter routing.
    Stereo out{noise, noise};
    fe_test::RenderInPlace(engine, out.left, out.right, kBlockFrames);
    return out;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A channel hears a filter exactly when moving that filter's cutoff changes its output at all.
    // With full spread and balance 0, the right channel's gains for A and B are both zero, so
    // neither move changes it.
    const Stereo reference = render(c, 400.0, 2000.0);
    const Stereo movedA = render(c, 800.0, 2000.0);
    const Stereo movedB = render(c, 400.0, 6000.0);
    EXPECT_EQ(reference.left != movedA.left, c.leftHearsA);
    EXPECT_EQ(reference.left != movedB.left, c.leftHearsB);
    EXPECT_EQ(reference.right != movedA.right, c.rightHearsA);
    EXPECT_EQ(reference.right != movedB.right, c.rightHearsB);
  }
}

} // namespace
} // namespace fe
