/*
 * Checks the oversampling chain piece by piece. The 63-tap halfband filter is checked for its
 * design and for its pass and stop bands. Its block-wise Interpolate and Decimate are compared
 * with a direct convolution at arbitrary call sizes. The Oversampler's round trip must peak at
 * ChainLatency for factors 1, 2 and 4 and pass DC. The DC blocker is checked for its corner, its
 * exact settling and its gain on quiet bass, and the dry delay line for returning its input a set
 * number of calls later.
 */
#include "engine/dc_blocker.h"
#include "engine/dry_delay.h"
#include "engine/halfband.h"
#include "engine/oversampler.h"
#include "tests/engine/support/flavor_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

namespace {

// Tap j mirrors tap 62 − j, and the taps sum to 1 so DC passes at unit gain. Every even offset
// from the centre (29, 33, 27, ...) is zero, leaving a centre near 0.5 and the odd offsets to
// shape the response.
TEST(Halfband, TapsAreSymmetricWithUnitDcGainAndHalfbandZeros) {
  fe::Halfband stage;
  stage.Design();
  const auto& taps = stage.Coefficients();
  EXPECT_NEAR(std::accumulate(taps.begin(), taps.end(), 0.0), 1.0, 1e-15);
  for (int j = 0; j < fe::Halfband::kTaps; ++j) {
    EXPECT_EQ(taps[static_cast<unsigned>(j)], taps[static_cast<unsigned>(62 - j)]) << j;
    if (j != fe::Halfband::kCentre && (j - fe::Halfband::kCentre) % 2 == 0) {
      EXPECT_NEAR(taps[static_cast<unsigned>(j)], 0.0, 1e-16) << j;
    }
  }
  EXPECT_NEAR(taps[31], 0.5, 1e-3);
  EXPECT_NEAR(taps[30], 0.317073, 1e-6);
  EXPECT_NEAR(taps[28], -0.102443, 1e-6);
}

TEST(Oversampler, ImpulseRoundTripPeaksAtTheChainLatency) {
  struct Case {
    int factor;
    int peakAt;
  };
  // Factor 1 passes straight through. The round-trip impulse must peak 31 frames late at factor 2
  // and 46 frames late at factor 4, and ChainLatency must report the same counts.
  for (const Case c : {Case{1, 0}, Case{2, 31}, Case{4, 46}}) {
    constexpr int kFrames = 128;
    fe::Oversampler chain;
    chain.Prepare(c.factor, kFrames);
    std::vector<double> in(kFrames, 0.0);
    std::vector<double> out(kFrames, 0.0);
    in[0] = 1.0;
    chain.Upsample(in.data(), kFrames, chain.Work());
    chain.Downsample(chain.Work(), kFrames, out.data());
    const auto peak = std::max_element(out.begin(), out.end(),
                                       [](double a, double b) { return std::fabs(a) < std::fabs(b); });
    EXPECT_EQ(peak - out.begin(), c.peakAt) << "factor " << c.factor;
    EXPECT_EQ(fe::ChainLatency(c.factor), c.peakAt);

    // DC passes with gain 1 once the histories are full.
    std::fill(in.begin(), in.end(), 0.25);
    // The chain carries on from the impulse block, so three blocks of 0.25 also flush the
    // impulse's tail before the last frame is checked.
    for (int block = 0; block < 3; ++block) {
      chain.Upsample(in.data(), kFrames, chain.Work());
      chain.Downsample(chain.Work(), kFrames, out.data());
    }
    EXPECT_NEAR(out.back(), 0.25, 1e-12) << "factor " << c.factor;
  }
}

// Decimating a sine given at the 2x rate: below a quarter of that rate it passes, above three quarters of
// the base rate's Nyquist band it is removed before it can fold back.
TEST(Halfband, PassAndStopBands) {
  struct Case {
    double frequencyNorm; // of the 2x rate
    double minDb;
    double maxDb;
  };
  // 0.2 of the 2x rate is 0.4 of the base rate and still passes within 0.05 dB. From 0.3 on, which
  // would fold back to 0.2 and below, at least 75 dB of rejection is required.
  const Case cases[] = {
      {0.01, -0.01, 0.01}, {0.1, -0.01, 0.01}, {0.2, -0.05, 0.05},
      {0.3, -200, -75},    {0.4, -200, -75},   {0.49, -200, -75},
  };
  for (const Case& c : cases) {
    constexpr int kInput = 8192;
    fe::Halfband stage;
    stage.Design();
    const std::vector<double> in = fe_test::Sine(c.frequencyNorm, 1.0, kInput, 1.0);
    std::vector<double> out(kInput / 2);
    stage.Decimate(in.data(), kInput, out.data());
    // The gain is the output RMS over the unit sine's RMS of 1/√2.
    const double gainDb = fe_test::Db(fe_test::Rms(out, 256) / (1.0 / std::sqrt(2.0)));
    EXPECT_GE(gainDb, c.minDb) << c.frequencyNorm;
    EXPECT_LE(gainDb, c.maxDb) << c.frequencyNorm;
  }
}

// Decimate consumes inputs in pairs: 101 inputs give the same 50 outputs as 100, and the 51st slot
// keeps its −7 marker, so nothing was written there.
TEST(Halfband, DecimateIgnoresAnOddLastInput) {
  fe::Halfband odd;
  fe::Halfband even;
  odd.Design();
  even.Design();
  const std::vector<double> in = fe_test::Sine(0.03, 1.0, 101, 1.0);
  std::vector<double> outOdd(51, -7.0);
  std::vector<double> outEven(51, -7.0);
  odd.Decimate(in.data(), 101, outOdd.data());
  even.Decimate(in.data(), 100, outEven.data());
  EXPECT_EQ(outOdd, outEven);
  EXPECT_EQ(outOdd[50], -7.0);
}

// The full 63-tap convolution, every tap included, of the signal ending at sample t (zeros before 0).
double DirectForm(const std::array<double, fe::Halfband::kTaps>& taps, const std::vector<double>& signal,
                  std::size_t t) {
  double sum = 0.0;
  for (std::size_t j = 0; j < taps.size(); ++j) {
    // taps[62] meets signal[t] and taps[0] meets signal[t − 62]; terms before the start are
    // skipped, which acts as zero padding.
    if (t + j >= 62) {
      sum += taps[j] * signal[t + j - 62];
    }
  }
  return sum;
}

// The block-wise polyphase stage against the textbook form on a long random stream, fed in call sizes that
// cross its internal passes and its history rings at every offset.
TEST(Halfband, PolyphaseStreamEqualsDirectFormAtAnyCallSize) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> sample(-1.0, 1.0);
  std::vector<double> input(3000);
  for (double& v : input) {
    v = sample(random);
  }
  // Fourteen sizes are taken in turn until the input runs out; they mix single samples, odd sizes,
  // sizes just around 64 and 128, and larger calls.
  const int callSizes[] = {1, 2, 7, 64, 66, 128, 130, 2, 200, 63, 300, 8, 1, 126};

  fe::Halfband up;
  up.Design();
  std::vector<double> upOut;
  for (std::size_t done = 0, call = 0; done < input.size(); ++call) {
    const std::size_t n =
        std::min<std::size_t>(static_cast<std::size_t>(callSizes[call % 14]), input.size() - done);
    std::vector<double> out(2 * n);
    up.Interpolate(input.data() + done, static_cast<int>(n), out.data());
    upOut.insert(upOut.end(), out.begin(), out.end());
    done += n;
  }
  // The reference is the input zero-stuffed to twice the rate, with each kept sample doubled, so
  // DC keeps unit gain after half the samples became zero.
  std::vector<double> stuffed(2 * input.size(), 0.0);
  for (std::size_t i = 0; i < input.size(); ++i) {
    stuffed[2 * i] = 2.0 * input[i];
  }
  for (std::size_t t = 0; t < stuffed.size(); ++t) {
    ASSERT_NEAR(upOut[t], DirectForm(up.Coefficients(), stuffed, t), 1e-12) << "interpolated " << t;
  }

  // The phase picks which input of each pair lines up with the output: output m must equal the
  // direct form ending at input 2m + phase.
  for (const int phase : {0, 1}) {
    fe::Halfband down;
    down.Design();
    down.SetDecimatePhase(phase);
    std::vector<double> downOut;
    for (std::size_t done = 0, call = 0; done < input.size(); ++call) {
      // Decimation gets twice the call size, and 3000 is even, so every call, the last included,
      // hands over whole pairs.
      const std::size_t n =
          std::min<std::size_t>(2 * static_cast<std::size_t>(callSizes[call % 14]), input.size() - done);
      std::vector<double> out(n / 2);
      down.Decimate(input.data() + done, static_cast<int>(n), out.data());
      downOut.insert(downOut.end(), out.begin(), out.end());
      done += n;
    }
    ASSERT_EQ(downOut.size(), input.size() / 2);
    for (std::size_t m = 0; m < downOut.size(); ++m) {
      ASSERT_NEAR(downOut[m], DirectForm(down.Coefficients(), input, 2 * m + static_cast<std::size_t>(phase)),
                  1e-12)
          << "phase " << phase << " output " << m;
    }
  }
}

TEST(DcBlocker, CornerNearEightHertzAndSettlesToExactZero) {
  constexpr double kRate = 96000;
  struct Case {
    double frequencyHz;
    double minDb;
    double maxDb;
  };
  // At 96 kHz the blocker should lose about 3 dB at 8 Hz, under 0.05 dB at 80 Hz, and about 20 dB
  // a decade below the corner at 0.8 Hz.
  const Case cases[] = {{8, -3.3, -2.7}, {80, -0.05, 0.0}, {0.8, -21, -19}};
  for (const Case& c : cases) {
    fe::DcBlocker blocker;
    blocker.coef = fe::DcBlocker::CoefficientFor(kRate);
    const int count = static_cast<int>(8 * kRate / c.frequencyHz);
    std::vector<double> in = fe_test::Sine(c.frequencyHz, kRate, count, 1.0);
    std::vector<double> out(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
      out[i] = blocker.Process(in[i]);
    }
    const double gainDb = fe_test::Db(fe_test::Rms(out, out.size() / 2) / fe_test::Rms(in, in.size() / 2));
    EXPECT_GE(gainDb, c.minDb) << c.frequencyHz;
    EXPECT_LE(gainDb, c.maxDb) << c.frequencyHz;
  }

  fe::DcBlocker blocker;
  blocker.coef = fe::DcBlocker::CoefficientFor(kRate);
  // y starts at 1, so the check shows that the blocker's own output, after 200000 samples of
  // constant 0.5, is exactly 0.
  double y = 1.0;
  for (int i = 0; i < 200000; ++i) {
    y = blocker.Process(0.5);
  }
  EXPECT_EQ(y, 0.0);
  // The coefficient is 0 at a rate of 1 Hz and stops at 0.999999 however high the rate goes.
  EXPECT_EQ(fe::DcBlocker::CoefficientFor(1.0), 0.0);
  EXPECT_EQ(fe::DcBlocker::CoefficientFor(1e12), 0.999999);
}

TEST(DcBlocker, QuietBassTonesKeepTheGainOfLoudOnes) {
  // Flushing small outputs must not swallow quiet low tones whose per-sample slope is tiny.
  constexpr double kRate = 192000;
  const auto gainDb = [](double frequencyHz, double amplitude) {
    fe::DcBlocker blocker;
    blocker.coef = fe::DcBlocker::CoefficientFor(kRate);
    const int count = static_cast<int>(8 * kRate / frequencyHz);
    std::vector<double> in = fe_test::Sine(frequencyHz, kRate, count, amplitude);
    std::vector<double> out(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
      out[i] = blocker.Process(in[i]);
    }
    return fe_test::Db(fe_test::Rms(out, out.size() / 2) / fe_test::Rms(in, in.size() / 2));
  };
  struct Case {
    double frequencyHz;
    double amplitude;
  };
  // Amplitudes down to 1e-5 must stay within 0.01 dB of the full-scale gain at the same frequency.
  const Case cases[] = {{30, 1e-3}, {100, 3e-4}, {30, 1e-5}};
  for (const Case& c : cases) {
    EXPECT_NEAR(gainDb(c.frequencyHz, c.amplitude), gainDb(c.frequencyHz, 1.0), 0.01)
        << c.frequencyHz << " Hz at " << c.amplitude;
  }
}

// delay counts calls: call i returns the value written at call i − delay, which is i + 1 − delay,
// and 0 until that many calls have passed. The delays 31 and 46 match the chain latencies above.
TEST(DryDelay, ReturnsTheInputWrittenDelayCallsEarlier) {
  for (const int delay : {0, 31, 46}) {
    fe::DryDelay line;
    line.delay = delay;
    for (int i = 0; i < 200; ++i) {
      const double out = line.Process(i + 1.0);
      EXPECT_EQ(out, i >= delay ? i + 1.0 - delay : 0.0) << "delay " << delay << " call " << i;
    }
  }
}

} // namespace
