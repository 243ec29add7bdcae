/*
 * Measures WahFilter's steady-state gain for sine probes around a 1 kHz band. Each case sets PEAK
 * and TYPE, resets, and compares output RMS with input RMS over the measured span. The probe is
 * quiet so the level follower does not shift the band.
 */
#include "engine/flavors/wah_filter.h"
#include "tests/engine/support/flavor_harness.h"

#include <gtest/gtest.h>

namespace fe {
namespace {

constexpr double kRateHz = 96000.0;
constexpr double kCutoffHz = 1000.0;
// Quiet enough that the level follower barely moves the band (its effect stays below 1e-4).
constexpr double kProbeAmplitude = 0.01;
// Relative tolerance: an expected gain of 1.1067 accepts 1.1067 ± 0.011.
constexpr double kGainTolerance = 0.01; // relative

TEST(WahFilter, BandPassGainAtAndAroundTheCentre) {
  struct Case {
    const char* name;
    double peakNorm;
    double typeNorm;
    double probeHz;
    double expectedGain;
  };
  const Case cases[] = {
      {"centre, PEAK 0: lift 1.5^0.25", 0.0, 0.5, kCutoffHz, 1.1067},
      {"centre, PEAK 0.5", 0.5, 0.5, kCutoffHz, 1.6014},
      {"centre, PEAK 1: lift 14^0.25", 1.0, 0.5, kCutoffHz, 1.9343},
      {"two octaves above, PEAK 0", 0.0, 0.5, 4.0 * kCutoffHz, 0.1939},
      {"two octaves below, PEAK 1: narrow band", 1.0, 0.5, 0.25 * kCutoffHz, 0.0368},
      {"TYPE 0 adds the low-pass at 0.45", 0.0, 0.0, 0.01 * kCutoffHz, 0.4501},
      {"TYPE 1 adds the high-pass at 0.5", 0.0, 1.0, 20.0 * kCutoffHz, 0.5017},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fe_test::FlavorRig<WahFilter> rig(kRateHz, kCutoffHz, c.peakNorm, c.typeNorm);
    rig.flavor.Reset();
    // 0.2 s is 19200 samples at 96 kHz, left for the filter to settle before measuring. The
    // measured span is then 96000 samples, one second.
    const auto settle = static_cast<std::size_t>(0.2 * kRateHz);
    const auto measure = static_cast<std::size_t>(kRateHz); // whole cycles of every probe
    const std::vector<double> input =
        fe_test::Sine(c.probeHz, kRateHz, static_cast<int>(settle + measure), kProbeAmplitude);
    const std::vector<double> output = rig.Run(input);
    // Input and output RMS are taken from the same starting sample, so the ratio is the filter's
    // gain at the probe frequency.
    const double gain = fe_test::Rms(output, settle) / fe_test::Rms(input, settle);
    EXPECT_NEAR(gain, c.expectedGain, kGainTolerance * c.expectedGain);
  }
}

} // namespace
} // namespace fe
