/*
 * Per-sample state of the perform section. Prepare derives one-pole coefficients from the rate and
 * resets every effect. The setters move targets, and Tick advances hold amounts, glides, the RISE
 * sweep and the strike ramp once per sample. MorphResonance, CutoffOffset, MorphType and MorphMix
 * then read that state to bend the renderer's base values without changing it.
 */
#include "engine/perform_state.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace fe {

namespace {

// Fraction of the remaining gap a one-pole step closes. For example, 0.020 s at 48000 Hz gives 1 -
// exp(-1/960), about 0.00104.
double OnePoleCoef(double timeSeconds, double rateHz) {
  return 1.0 - std::exp(-1.0 / (timeSeconds * rateHz));
}

// Amounts snap to exactly 0 and 1 so that an effect that has settled leaves the section idle.
void RampAmount(double& amount, bool on, double attackCoef, double releaseCoef) {
  // Each call closes attackCoef (on) or releaseCoef (off) of the gap to 1 or 0. The snaps let
  // amount == 0.0 actually occur, which Tick and the setters test before jumping a glide to its
  // target.
  if (on) {
    amount += (1.0 - amount) * attackCoef;
    if (amount > 0.999999) {
      amount = 1.0;
    }
  } else {
    amount += (0.0 - amount) * releaseCoef;
    if (amount < 1e-6) {
      amount = 0.0;
    }
  }
}

constexpr double kXLog2Min = 4.321928094887362;        // log2 20
constexpr double kXLog2Span = 9.965784284662087;       // log2 1000
constexpr double kWahLog2Min = 8.451211111832329;      // log2 350
constexpr double kWahLog2Span = 2.652160400770586;     // about 2200 Hz at the top of the strip
constexpr double kWahCeilingLog2 = 11.550746785383243; // log2 3000
constexpr double kRiseFloorLog2 = 8.228818690495881;   // log2 300
constexpr double kKillLog2 = 4.906890595608519;        // log2 30
constexpr double kMaxStrikeOctaves = 3.0;

} // namespace

PerformState::PerformState() {
  Prepare(48000.0);
}

void PerformState::Prepare(double sampleRateHz) {
  // Not finite counts as unusable too: the ramp length in samples must stay a representable integer.
  rate = sampleRateHz > 1000.0 && std::isfinite(sampleRateHz) ? sampleRateHz : 48000.0;
  xyAttackCoef = OnePoleCoef(0.020, rate);
  xyReleaseCoef = OnePoleCoef(0.250, rate);
  wahAttackCoef = OnePoleCoef(0.010, rate);
  wahReleaseCoef = OnePoleCoef(0.120, rate);
  killAttackCoef = OnePoleCoef(0.060, rate);
  killReleaseCoef = OnePoleCoef(0.040, rate);
  riseAttackCoef = OnePoleCoef(0.005, rate);
  riseReleaseCoef = OnePoleCoef(0.030, rate);
  riseMixCoef = OnePoleCoef(0.050, rate);
  dryCoef = OnePoleCoef(0.010, rate);
  glideCoef = OnePoleCoef(0.015, rate);
  // Per-sample multiplier for the strike's decay with a 0.18 s time constant. At 48000 Hz this is
  // exp(-1/8640), about 0.999884.
  strikeDecay = std::exp(-1.0 / (0.18 * rate));
  // This is 48 at 48000 Hz. The max keeps it at least 1 because StartStrike divides by it.
  samplesPerMs = std::max(1, static_cast<int>(std::lround(0.001 * rate)));
  Reset();
  // riseRamp climbs 0..1 in 240/tempo seconds and riseShape falls 1..0 in 30/tempo seconds. At 120
  // BPM that is 2 s and 0.25 s.
  riseUpStep = tempo / (rate * 240.0);
  riseDownStep = tempo / (rate * 30.0);
}

void PerformState::Reset() {
  xyOn = wahOn = killOn = riseOn = dryOn = false;
  xyAmount = wahAmount = killAmount = riseAmount = dryAmount = 0.0;
  riseRamp = riseShape = riseMix = 0.0;
  strikeLevel = strikeStep = 0.0;
  strikeCount = 0;
  glideX = targetX;
  glideY = targetY;
  glideWahPos = targetWahPos;
}

void PerformState::SetTempo(double bpm) {
  tempo = bpm > 0.0 ? bpm : 120.0;
  // These are the same formulas as in Prepare, so a tempo change reaches the next Tick without
  // preparing again.
  riseUpStep = tempo / (240.0 * rate);
  riseDownStep = tempo / (30.0 * rate);
}

void PerformState::SetX(double xNorm) {
  // Maps 0..1 onto 20 Hz..20 kHz in log2. For example, 0.5 gives 4.3219 + 4.9829 = 9.3048, the
  // header's default.
  targetX = kXLog2Min + kXLog2Span * xNorm;
  if (xyAmount == 0.0) {
    glideX = targetX;
  }
}

void PerformState::SetY(double yNorm) {
  targetY = yNorm;
  if (xyAmount == 0.0) {
    glideY = targetY;
  }
}

void PerformState::SetWahPos(double posNorm) {
  targetWahPos = kWahLog2Min + kWahLog2Span * posNorm;
  if (wahAmount == 0.0) {
    glideWahPos = targetWahPos;
  }
}

void PerformState::StartStrike(double velocityNorm) {
  // Written so that a NaN velocity counts as 0 instead of slipping through a clamp.
  const double a = velocityNorm > 0.0 ? std::min(velocityNorm, 1.0) : 0.0;
  // Adds 3 * a octaves to the current level, capped at 3 and never below the current level. Level
  // 1.0 with velocity 0.5 gives 2.5, and level 2.5 with velocity 1 gives 3.
  const double target = std::max(strikeLevel, std::min(kMaxStrikeOctaves, strikeLevel + 3.0 * a));
  strikeCount = samplesPerMs;
  strikeTarget = target;
  strikeStep = (target - strikeLevel) / samplesPerMs;
  // A zero-velocity strike with nothing left to decay drops the ramp, since a nonzero strikeCount
  // alone would keep IsIdle false for a millisecond.
  if (samplesPerMs > 0 && strikeStep == 0.0 && strikeLevel == 0.0) {
    strikeCount = 0;
  }
}

void PerformState::Tick() {
  RampAmount(xyAmount, xyOn, xyAttackCoef, xyReleaseCoef);
  RampAmount(wahAmount, wahOn, wahAttackCoef, wahReleaseCoef);
  RampAmount(killAmount, killOn, killAttackCoef, killReleaseCoef);
  // RISE stays engaged until its sweep has fully returned; riseShape is still last tick's value here.
  RampAmount(riseAmount, riseOn || riseShape > 0.0, riseAttackCoef, riseReleaseCoef);
  RampAmount(dryAmount, dryOn, dryCoef, dryCoef);

  // While an effect releases (off, but amount still above 0) its glide keeps easing rather than
  // jumping, so the fading effect does not step.
  if (xyAmount == 0.0 && !xyOn) {
    glideX = targetX;
    glideY = targetY;
  } else {
    glideX += (targetX - glideX) * glideCoef;
    glideY += (targetY - glideY) * glideCoef;
  }
  if (wahAmount == 0.0 && !wahOn) {
    glideWahPos = targetWahPos;
  } else {
    glideWahPos += (targetWahPos - glideWahPos) * glideCoef;
  }

  // Held, riseShape is the square root of a linear ramp. Released, riseShape falls linearly and
  // riseRamp is set to its square, so pressing again resumes from the same shape. riseMix resets
  // only once riseAmount has fully released.
  if (riseOn) {
    riseRamp = std::min(1.0, riseRamp + riseUpStep);
    riseShape = std::sqrt(riseRamp);
    riseMix += (1.0 - riseMix) * riseMixCoef;
  } else if (riseShape > 0.0) {
    riseShape = std::max(0.0, riseShape - riseDownStep);
    riseRamp = riseShape * riseShape;
  } else if (riseAmount == 0.0) {
    riseMix = 0.0;
    riseRamp = 0.0;
  }

  // The strike climbs linearly over samplesPerMs ticks, with the last tick landing exactly on
  // strikeTarget. It then decays exponentially and snaps to 0 below 1e-6.
  if (strikeCount > 0) {
    strikeLevel += strikeStep;
    --strikeCount;
    strikeLevel = strikeCount == 0 ? strikeTarget : std::min(strikeLevel, strikeTarget);
  } else if (strikeLevel != 0.0) {
    strikeLevel *= strikeDecay;
    if (strikeLevel < 1e-6) {
      strikeLevel = 0.0;
    }
  }
  strikeLevel = std::min(strikeLevel, kMaxStrikeOctaves);
}

bool PerformState::IsIdle() const {
  // The flags count too, so an effect just pressed, whose amount is still 0, already makes the
  // section active.
  return xyAmount == 0.0 && wahAmount == 0.0 && killAmount == 0.0 && riseAmount == 0.0 && dryAmount == 0.0 &&
         riseRamp == 0.0 && riseShape == 0.0 && riseMix == 0.0 && strikeLevel == 0.0 && strikeCount == 0 &&
         !xyOn && !wahOn && !killOn && !riseOn && !dryOn;
}

double PerformState::MorphResonance(double v) const {
  // The stages are chained: XY pulls toward glideY, wah lifts to at least 0.7, and RISE pulls
  // toward 0.6. For example, v 0.35 with full XY at glideY 0.5 gives 0.5, and half wah then gives
  // 0.6.
  const double p = v + (glideY - v) * xyAmount;
  const double q = p + (std::max(p, 0.7) - p) * wahAmount;
  return q + (0.6 - q) * riseMix * riseAmount;
}

double PerformState::CutoffOffset(double base) const {
  // The early return makes the all-off case exactly 0. Otherwise the result is the octave offset
  // from base after XY, wah (capped at the log2 3000 ceiling), the RISE dip, KILL and the strike
  // boost.
  if (xyAmount == 0.0 && wahAmount == 0.0 && riseAmount == 0.0 && killAmount == 0.0 && strikeLevel == 0.0) {
    return 0.0;
  }
  const double a = base + (glideX - base) * xyAmount;
  const double b = a + (glideWahPos - a) * wahAmount;
  const double c = std::min(b, kWahCeilingLog2);
  const double d = c + (std::min(c - 1.0, kRiseFloorLog2) - c) * riseShape;
  const double e = b + (d - b) * riseAmount;
  const double f = e + (kKillLog2 - e) * killAmount;
  return f - base + strikeLevel;
}

double PerformState::MorphType(double t) const {
  // A flavor outside 0..10 uses the first or last column.
  const auto column = static_cast<std::size_t>(std::clamp(flavor, 0, kFlavorCount - 1));
  const double t1 = t + (kPerformMorphTargets[kMorphRowWah][column] - t) * wahAmount;
  const double t2 = t1 + (kPerformMorphTargets[kMorphRowRise][column] - t1) * riseAmount;
  return t2 + (kPerformMorphTargets[kMorphRowKill][column] - t2) * killAmount;
}

double PerformState::MorphMix(double m) const {
  // Full DRY takes the wet mix to 0 whatever MIX is.
  return m * (1.0 - dryAmount);
}

} // namespace fe
