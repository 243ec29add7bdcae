/*
 * Drives fe::PerformState one sample at a time. Prepare fixes the rate and samples per
 * millisecond, and SetTempo sets the beat length. Tests then flip the public effect flags or set
 * amounts directly and call Tick to advance ramps and envelopes. The Cutoff/Morph functions read
 * the current amounts and glides to bend base values. IsIdle reports when every envelope has
 * reached exactly zero, which the loops use to know when to stop.
 */
#include "engine/perform_state.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kRate = 48000.0;

// Prepare comes before SetTempo, as in every test here.
fe::PerformState PreparedPerform(double tempoBpm = 120.0) {
  fe::PerformState p;
  p.Prepare(kRate);
  p.SetTempo(tempoBpm);
  return p;
}

// Returns at most limit, so a predicate that never becomes true shows up as a far-off count
// instead of a hung test.
int TicksUntil(fe::PerformState& p, bool (*done)(const fe::PerformState&), int limit) {
  int ticks = 0;
  while (!done(p) && ticks < limit) {
    p.Tick();
    ++ticks;
  }
  return ticks;
}

TEST(PerformState, RiseRampFollowsTheTempo) {
  struct Case {
    double tempoBpm;
    double upSeconds;   // four beats
    double downSeconds; // half a beat
  };
  // Four beats at 120 bpm last 2 s, and at 90 bpm 240/90 ≈ 2.67 s. Tempo 0 and -5 must fall back
  // to 120 bpm timing.
  const Case cases[] = {
      {120.0, 2.0, 0.25}, {90.0, 240.0 / 90.0, 30.0 / 90.0}, {0.0, 2.0, 0.25}, {-5.0, 2.0, 0.25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tempoBpm);
    fe::PerformState p = PreparedPerform(c.tempoBpm);
    p.riseOn = true;
    const int up = TicksUntil(
        p, [](const fe::PerformState& s) { return s.riseRamp >= 1.0; }, 1000000);
    // At 120 bpm this is 2.0 × 48000 = 96000 ticks, give or take one.
    EXPECT_NEAR(up, c.upSeconds * kRate, 1.0);
    EXPECT_EQ(p.riseShape, 1.0);
    EXPECT_EQ(p.riseAmount, 1.0);

    // Releasing first brings riseShape back to 0 in half a beat, 12000 ticks at 120 bpm, while
    // riseAmount stays up.
    p.riseOn = false;
    const int down = TicksUntil(
        p, [](const fe::PerformState& s) { return s.riseShape <= 0.0; }, 1000000);
    EXPECT_NEAR(down, c.downSeconds * kRate, 1.0);
    EXPECT_EQ(p.riseRamp, 0.0);
    EXPECT_GT(p.riseAmount, 0.0) << "the amount only starts releasing once the sweep has returned";
    const int settle = TicksUntil(
        p, [](const fe::PerformState& s) { return s.IsIdle(); }, 1000000);
    // 30 ms release from 1 to below 1e-6: about 30 ms x ln(1e6).
    EXPECT_NEAR(settle / kRate, 0.030 * std::log(1e6), 0.002);
  }
}

TEST(PerformState, HoldAmountsRampAndSnapToExactValues) {
  struct Case {
    const char* what;
    bool fe::PerformState::*flag;
    double fe::PerformState::*amount;
    double attackSeconds;
    double releaseSeconds;
  };
  const Case cases[] = {
      {"XY", &fe::PerformState::xyOn, &fe::PerformState::xyAmount, 0.020, 0.250},
      {"WAH", &fe::PerformState::wahOn, &fe::PerformState::wahAmount, 0.010, 0.120},
      {"KILL", &fe::PerformState::killOn, &fe::PerformState::killAmount, 0.060, 0.040},
      {"DRY", &fe::PerformState::dryOn, &fe::PerformState::dryAmount, 0.010, 0.010},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fe::PerformState p = PreparedPerform();
    p.*c.flag = true;
    int ticks = 0;
    // 1 − e⁻¹ ≈ 0.632 is one time constant of an exponential approach, so the tick count measures
    // the attack constant; XY's 20 ms is 960 ticks.
    while (p.*c.amount < 1.0 - std::exp(-1.0)) {
      p.Tick();
      ++ticks;
    }
    EXPECT_NEAR(ticks / kRate, c.attackSeconds, 2.0 / kRate);
    // The amount must land exactly on 1.0 instead of creeping toward it forever.
    while (p.*c.amount != 1.0 && ticks < 1000000) {
      p.Tick();
      ++ticks;
    }
    EXPECT_EQ(p.*c.amount, 1.0);
    p.*c.flag = false;
    ticks = 0;
    // Falling to e⁻¹ ≈ 0.368 likewise measures one release time constant.
    while (p.*c.amount > std::exp(-1.0)) {
      p.Tick();
      ++ticks;
    }
    EXPECT_NEAR(ticks / kRate, c.releaseSeconds, 2.0 / kRate);
    while (!p.IsIdle() && ticks < 1000000) {
      p.Tick();
      ++ticks;
    }
    EXPECT_TRUE(p.IsIdle());
    // Once idle the amount has snapped to exactly zero, with no denormal tail.
    EXPECT_EQ(p.*c.amount, 0.0);
  }
}

TEST(PerformState, StrikeKicksThreeOctavesInOneMillisecondAndDecays) {
  fe::PerformState p = PreparedPerform();
  p.StartStrike(1.0);
  // 48 is one millisecond at 48 kHz; the kick rises linearly over that many ticks, 3/48 octave
  // each.
  EXPECT_EQ(p.strikeCount, 48);
  for (int i = 1; i <= 48; ++i) {
    p.Tick();
    EXPECT_NEAR(p.strikeLevel, 3.0 * i / 48, 1e-12);
  }
  EXPECT_EQ(p.strikeLevel, 3.0);
  // 0.18 × 48000 = 8640 decay ticks divide the level by e.
  for (int i = 0; i < static_cast<int>(0.18 * kRate); ++i) {
    p.Tick();
  }
  EXPECT_NEAR(p.strikeLevel, 3.0 / std::exp(1.0), 1e-9) << "180 ms time constant";

  const double before = p.strikeLevel;
  // About 1.10 octaves remain here, so velocity 0.5 adds 1.5 and ends near 2.60, ramped over the
  // same 48 ticks.
  p.StartStrike(0.5);
  for (int i = 0; i < 48; ++i) {
    p.Tick();
  }
  EXPECT_DOUBLE_EQ(p.strikeLevel, before + 1.5) << "a second strike adds to the present level";
  // A full strike on top would exceed 3, so its target is capped and no tick of the ramp
  // overshoots.
  p.StartStrike(1.0);
  for (int i = 0; i < 48; ++i) {
    p.Tick();
    EXPECT_LE(p.strikeLevel, 3.0);
  }
  EXPECT_EQ(p.strikeLevel, 3.0);
  while (!p.IsIdle()) {
    p.Tick();
  }
  EXPECT_EQ(p.strikeLevel, 0.0);

  // Zero, negative and NaN velocities start no ramp at all.
  for (const double velocity : {0.0, -1.0, std::nan("")}) {
    fe::PerformState rest = PreparedPerform();
    rest.StartStrike(velocity);
    EXPECT_EQ(rest.strikeCount, 0);
    EXPECT_TRUE(rest.IsIdle());
  }
}

TEST(PerformState, MorphFormulasAtTheirLandmarks) {
  // A freshly prepared state is idle, and every morph function passes its input through unchanged.
  fe::PerformState p = PreparedPerform();
  EXPECT_TRUE(p.IsIdle());
  EXPECT_EQ(p.CutoffOffset(10.0), 0.0);
  EXPECT_EQ(p.MorphResonance(0.3), 0.3);
  EXPECT_EQ(p.MorphType(0.8), 0.8);
  EXPECT_EQ(p.MorphMix(0.9), 0.9);

  struct Position {
    double norm;
    double xLog2;
    double wahLog2;
  };
  // Normalised 0 maps to log2 20 Hz for X and log2 350 Hz for the wah, and 1 maps to log2 20000 Hz
  // for X.
  const Position positions[] = {{0.0, std::log2(20.0), std::log2(350.0)},
                                {1.0, std::log2(20000.0), 11.103371512602915}};
  for (const Position& pos : positions) {
    p.SetX(pos.norm);
    p.SetWahPos(pos.norm);
    EXPECT_NEAR(p.targetX, pos.xLog2, 1e-12);
    EXPECT_NEAR(p.targetWahPos, pos.wahLog2, 1e-12);
    EXPECT_EQ(p.glideX, p.targetX) << "an effect that is off starts from the new position";
    EXPECT_EQ(p.glideWahPos, p.targetWahPos);
  }

  const double base = 10.0;
  fe::PerformState kill = PreparedPerform();
  kill.killAmount = 1.0;
  // At full kill the offset is log2 30 − base, so the cutoff ends at 30 Hz whatever the base.
  EXPECT_NEAR(kill.CutoffOffset(base), std::log2(30.0) - base, 1e-12);
  EXPECT_EQ(kill.MorphType(0.7), 0.0);

  fe::PerformState xy = PreparedPerform();
  xy.xyAmount = 1.0;
  xy.glideX = 12.0;
  xy.glideY = 0.9;
  // Full XY replaces the cutoff with glideX: 12 − 10 = 2 octaves up. Resonance becomes glideY,
  // 0.9.
  EXPECT_DOUBLE_EQ(xy.CutoffOffset(base), 2.0);
  EXPECT_DOUBLE_EQ(xy.MorphResonance(0.2), 0.9);

  fe::PerformState wah = PreparedPerform();
  wah.flavor = 1;
  wah.wahAmount = 1.0;
  wah.glideWahPos = 9.0;
  // Full wah replaces the cutoff with its glide position: 9 − 10 = −1.
  EXPECT_DOUBLE_EQ(wah.CutoffOffset(base), -1.0);
  EXPECT_DOUBLE_EQ(wah.MorphResonance(0.2), 0.7) << "the wah raises the resonance to at least 0.7";
  EXPECT_DOUBLE_EQ(wah.MorphResonance(0.9), 0.9);
  EXPECT_DOUBLE_EQ(wah.MorphType(0.0), 1.0) << "ACID's wah pulls TYPE to 1";
  wah.flavor = 42;
  EXPECT_DOUBLE_EQ(wah.MorphType(0.0), 0.4) << "flavors beyond the table take the last column";

  fe::PerformState rise = PreparedPerform();
  rise.riseAmount = 1.0;
  rise.riseShape = 1.0;
  rise.riseMix = 1.0;
  // At full sweep the cutoff goes one octave down, but never above log2 300.
  EXPECT_DOUBLE_EQ(rise.CutoffOffset(8.0), -1.0);
  EXPECT_NEAR(rise.CutoffOffset(13.0), std::log2(300.0) - 13.0, 1e-12);
  // Full rise with full mix raises a low resonance of 0.1 to 0.6.
  EXPECT_DOUBLE_EQ(rise.MorphResonance(0.1), 0.6);

  fe::PerformState dry = PreparedPerform();
  dry.dryAmount = 1.0;
  // Full dry pulls the mix to zero.
  EXPECT_EQ(dry.MorphMix(1.0), 0.0);
}

TEST(PerformState, UnusableRatesCountAsFortyEightKilohertz) {
  // Zero, negative, NaN, infinite and too-low rates all fall back to 48 kHz.
  for (double rate : {1000.0, 0.0, -44100.0, std::nan(""), HUGE_VAL}) {
    fe::PerformState p;
    p.Prepare(rate);
    EXPECT_EQ(p.rate, 48000.0);
    EXPECT_EQ(p.samplesPerMs, 48);
  }
  fe::PerformState p;
  // 1000 Hz is rejected but 1001 Hz is kept; samplesPerMs is then 1, the whole part of 1.001.
  p.Prepare(1001.0);
  EXPECT_EQ(p.samplesPerMs, 1);
}

} // namespace
