/*
 * Derives a cutoff movement in octaves and strike triggers from one of three sources: a peak
 * follower of the input with a slower follower for onset detection, a sine LFO, or a MIDI note
 * envelope. Prepare fixes the rate and rate-only coefficients and must precede SetSpeed, whose
 * coefficients read rate; Step then runs once per frame, and ModulatedCutoffHz turns the octaves
 * into a bounded cutoff.
 */
#include "engine/modulator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fe {

namespace {

double OnePoleCoef(double timeSeconds, double rateHz) {
  // Per-sample one-pole coefficient reaching about 63% of a step in timeSeconds; 2 ms at 48 kHz
  // gives 1 - exp(-1/96), about 0.0103.
  return 1.0 - std::exp(-1.0 / (timeSeconds * rateHz));
}

// Snaps a decaying state to exactly 0 so that silence never lingers in denormal range.
double FlushSmall(double v) {
  return v < 1e-6 ? 0.0 : v;
}

constexpr double kLfoStrikeLimitHz = 30.0;
constexpr double kFastControlLimitHz = 200.0;

} // namespace

void Modulator::Prepare(double sampleRateHz) {
  rate = sampleRateHz;
  followAttackCoef = OnePoleCoef(0.002, rate);
  slowCoef = OnePoleCoef(0.05, rate);
  ClearState();
}

void Modulator::ClearState() {
  envelope = 0.0;
  slowEnvelope = 0.0;
  lfoPhase = 0.0;
  playEnvelope = 0.0;
  keyOffset = 0.0;
  pendingStrike = 0.0;
  pingLatched = false;
  gate = false;
}

void Modulator::SetSpeed(double s) {
  s = std::clamp(s, 0.0, 1.0);
  // Speed 0 gives a 20 ms release and a 0.05 Hz LFO; speed 1 gives a 2 s release and 2 kHz.
  followReleaseCoef = OnePoleCoef(std::pow(100.0, s) * 0.02, rate);
  lfoStep = std::pow(40000.0, s) * 0.05 / rate;
  playReleaseCoef = OnePoleCoef(std::pow(200.0, s) * 0.02, rate);
}

void Modulator::SetPingSense(double sense) {
  // Sense 1 gives 0.02; sense near 0 approaches 0.37.
  pingThreshold = sense > 0.0 ? (1.0 - sense) * 0.35 + 0.02 : 1e9;
}

void Modulator::NoteOn(int noteNumber, double velocityNorm) {
  note = noteNumber;
  keyOffset = (noteNumber - 60) / 12.0;
  const double v = std::clamp(velocityNorm, 0.0, 1.0);
  velocity = v;
  pendingStrike = v;
  noteAttack = true;
  gate = true;
  playEnvelope = 0.0;
}

void Modulator::NoteOff(int noteNumber) {
  if (gate && noteNumber == note) {
    gate = false;
  }
}

ModulationStep Modulator::Step(double left, double right) {
  ModulationStep out;
  // A NoteOn strike is reported once, on the next step.
  out.strike = pendingStrike;
  pendingStrike = 0.0;

  if (source == 0) {
    double x = std::max(std::fabs(left), std::fabs(right));
    // A non-finite sample would poison the follower for good; it counts as silence.
    if (!std::isfinite(x)) {
      x = 0.0;
    }
    const double c = x > envelope ? followAttackCoef : followReleaseCoef;
    envelope = FlushSmall(envelope + (x - envelope) * c);
    slowEnvelope = FlushSmall(slowEnvelope + (envelope - slowEnvelope) * slowCoef);
    // Fires when the fast envelope jumps above the slow one; the latch holds until the slow
    // envelope catches up, so one onset gives one strike.
    if (envelope - slowEnvelope > pingThreshold && !pingLatched) {
      out.strike = std::clamp(2.0 * envelope, 0.3, 1.0);
      pingLatched = true;
    }
    if (slowEnvelope > envelope) {
      pingLatched = false;
    }
    out.octaves = move * 6.0 * std::clamp(2.0 * envelope, 0.0, 1.0);
  } else if (source == 1) {
    lfoPhase += lfoStep;
    if (lfoPhase >= 1.0) {
      // floor keeps the phase in 0..1 even when one step spans several cycles (very low rates).
      lfoPhase -= std::floor(lfoPhase);
      // Strikes on every wrap only for LFOs under 30 Hz.
      if (lfoStep * rate < kLfoStrikeLimitHz) {
        out.strike = 1.0;
      }
    }
    out.octaves = std::sin(2.0 * std::numbers::pi * lfoPhase) * move * 4.0;
  } else {
    if (noteAttack) {
      playEnvelope += (velocity - playEnvelope) * followAttackCoef;
      // The attack ends within 0.001 of velocity, then the envelope decays toward half velocity
      // while held and toward zero after release.
      if (velocity - playEnvelope < 0.001) {
        playEnvelope = velocity;
        noteAttack = false;
      }
    } else {
      const double target = gate ? velocity * 0.5 : 0.0;
      playEnvelope = FlushSmall(playEnvelope + (target - playEnvelope) * playReleaseCoef);
    }
    out.octaves = keyOffset * keyTrack + move * 6.0 * playEnvelope;
  }
  return out;
}

int Modulator::ControlInterval() const {
  return source == 1 && lfoStep * rate > kFastControlLimitHz ? 2 : 8;
}

double ModulatedCutoffHz(double cutoffLog2, double modulationOctaves, double rateHz) {
  Exp2Memo exp2;
  return ModulatedCutoffHz(cutoffLog2, modulationOctaves, rateHz, exp2);
}

double ModulatedCutoffHz(double cutoffLog2, double modulationOctaves, double rateHz, Exp2Memo& exp2) {
  const double f = exp2(cutoffLog2 + std::clamp(modulationOctaves, -10.0, 10.0));
  // Written out rather than std::clamp: at absurdly low rates the upper bound falls below 10 Hz.
  return f < 10.0 ? 10.0 : std::min(f, 0.45 * rateHz);
}

} // namespace fe
