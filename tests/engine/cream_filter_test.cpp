/*
 * Checks CreamFilter on its own, with no engine around it. MakeCream sets the public rate, cutoff,
 * peak and type fields, then calls Reset. GainDb drives such a filter with a quiet sine and
 * measures its steady-state gain. The tests cover the response for each TYPE, the corner boost and
 * self-oscillation that PEAK brings, the static ResonanceCurve and MixWeights tables, and how
 * Update and controlInterval ramp new settings in.
 */
#include "engine/flavors/cream_filter.h"
#include "tests/engine/support/flavor_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kRate = 96000;
constexpr double kCutoffHz = 1000;

// Reset comes last, so the filter starts from the values just assigned.
fe::CreamFilter MakeCream(double peakNorm, double typeNorm) {
  fe::CreamFilter cream;
  cream.rate = kRate;
  cream.cutoff = kCutoffHz;
  cream.peak = peakNorm;
  cream.type = typeNorm;
  cream.Reset();
  return cream;
}

// Small-signal gain of a sine through a freshly reset filter, measured after it has settled.
double GainDb(double peakNorm, double typeNorm, double frequencyHz) {
  fe::CreamFilter cream = MakeCream(peakNorm, typeNorm);
  // Half a second of signal: 48000 samples at 96 kHz.
  const int count = static_cast<int>(kRate / 2);
  // An amplitude of 0.001 keeps the filter in its small-signal range, so the gain does not depend
  // on level.
  const std::vector<double> in = fe_test::Sine(frequencyHz, kRate, count, 0.001);
  std::vector<double> out(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    out[i] = cream.Tick(in[i]);
  }
  // Only the second half (24000 samples, 0.25 s) is measured, so the start-up transient from Reset
  // is left out.
  return fe_test::Db(fe_test::Rms(out, out.size() / 2) / fe_test::Rms(in, in.size() / 2));
}

TEST(CreamFilter, ResponsesOfLowBandAndHighPass) {
  struct Case {
    const char* what;
    double typeNorm;
    double frequencyHz;
    double minDb;
    double maxDb;
  };
  const Case cases[] = {
      {"low-pass passes lows", 0, 100, -0.3, 0.01},
      {"low-pass four poles at the corner", 0, 1000, -13, -11},
      {"low-pass stops highs", 0, 10000, -200, -70},
      {"band-pass peaks at the corner", 0.5, 1000, -1, 0.5},
      {"band-pass stops lows", 0.5, 100, -200, -26},
      {"band-pass stops highs", 0.5, 10000, -200, -26},
      {"high-pass passes highs", 1, 10000, -0.3, 0.3},
      {"high-pass four poles at the corner", 1, 1000, -13, -11},
      {"high-pass stops lows", 1, 100, -200, -70},
  };
  for (const Case& c : cases) {
    const double gainDb = GainDb(0.0, c.typeNorm, c.frequencyHz);
    EXPECT_GE(gainDb, c.minDb) << c.what;
    EXPECT_LE(gainDb, c.maxDb) << c.what;
  }
}

TEST(CreamFilter, ResonanceRaisesTheCornerAndSelfOscillatesNearTheTop) {
  // Raising PEAK from 0.5 to 0.8 must lift the gain at the corner by more than 6 dB.
  EXPECT_GT(GainDb(0.8, 0.0, kCutoffHz), GainDb(0.5, 0.0, kCutoffHz) + 6.0);

  struct Case {
    double peakNorm;
    bool rings;
  };
  for (const Case c : {Case{0.5, false}, Case{0.8, false}, Case{0.9, true}, Case{1.0, true}}) {
    fe::CreamFilter cream = MakeCream(c.peakNorm, 0.0);
    std::vector<double> out(static_cast<std::size_t>(kRate));
    for (std::size_t i = 0; i < out.size(); ++i) {
      // A single 0.01 impulse on the first sample, then silence for the rest of the second.
      out[i] = cream.Tick(i == 0 ? 0.01 : 0.0);
    }
    // The last 9600 samples are the final 0.1 s. A setting that does not self-oscillate must have
    // decayed below 1e-9 RMS by then.
    const std::vector<double> tail(out.end() - 9600, out.end());
    if (!c.rings) {
      EXPECT_LT(fe_test::Rms(tail), 1e-9) << c.peakNorm;
      continue;
    }
    EXPECT_GT(fe_test::Rms(tail), 0.05) << c.peakNorm;
    int crossings = 0;
    for (std::size_t i = 1; i < tail.size(); ++i) {
      crossings += (tail[i - 1] < 0.0) != (tail[i] < 0.0) ? 1 : 0;
    }
    // Each cycle has two zero crossings. For example, 200 crossings over 0.1 s give 200 / 2 / 0.1
    // = 1000 Hz, and the tolerance allows 800 to 1200 Hz.
    const double frequencyHz = crossings / 2.0 / (static_cast<double>(tail.size()) / kRate);
    EXPECT_NEAR(frequencyHz, kCutoffHz, 0.2 * kCutoffHz) << c.peakNorm;
  }
}

TEST(CreamFilter, ResonanceCurveAndMixWeights) {
  struct Curve {
    double peakNorm;
    double feedback;
  };
  // The feedback rises steeply toward the top of the range: it doubles between PEAK 0.9 and 1.
  for (const Curve c : {Curve{0, 0}, Curve{0.5, 1.548}, Curve{0.8, 3.701}, Curve{0.9, 6.139}, Curve{1, 12}}) {
    EXPECT_NEAR(fe::CreamFilter::ResonanceCurve(c.peakNorm), c.feedback, 1e-3) << c.peakNorm;
  }
  using W = std::array<double, 5>;
  // At TYPE 0 only the last weight is set. At TYPE 1 the weights are the binomial coefficients of
  // a fourth power with alternating signs. At 0.5 they are 4 times 1, -2, 1.
  EXPECT_EQ(fe::CreamFilter::MixWeights(0), (W{0, 0, 0, 0, 1}));
  EXPECT_EQ(fe::CreamFilter::MixWeights(0.5), (W{0, 0, 4, -8, 4}));
  EXPECT_EQ(fe::CreamFilter::MixWeights(1), (W{1, -4, 6, -4, 1}));
}

TEST(CreamFilter, RampsArriveAtTheNextControlTickAndSilenceStaysExactZero) {
  fe::CreamFilter cream = MakeCream(0.3, 0.0);
  // A freshly reset filter fed zeros must give exact zeros, not small leftovers.
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(cream.Tick(0.0), 0.0);
  }
  // After the ramps have run one interval towards a new corner, the filter matches one reset there.
  cream.cutoff = 4000;
  cream.peak = 0.6;
  cream.Update();
  // The filter is ticked for exactly one control interval, so the ramps have had one full interval
  // to reach the new targets.
  for (int i = 0; i < cream.controlInterval; ++i) {
    (void)cream.Tick(0.0);
  }
  fe::CreamFilter reference = MakeCream(0.6, 0.0);
  reference.cutoff = 4000;
  reference.Reset();
  cream.Update(); // no further movement: the steps are now 0
  const std::vector<double> in = fe_test::Sine(700, kRate, 512, 0.5);
  for (const double x : in) {
    // The ramped filter must agree with the freshly reset reference to within 1e-12 on every
    // sample.
    EXPECT_NEAR(cream.Tick(x), reference.Tick(x), 1e-12);
  }
}

} // namespace
