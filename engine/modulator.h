#pragma once

#include "engine/exp2_memo.h"

namespace fe {

// What one modulation step hands to the renderer: the cutoff movement and a strike (0 when none).
struct ModulationStep {
  double octaves = 0.0;
  double strike = 0.0;
};

// The modulation source: input follower (FOLLOW), sine oscillator (WAVE) or MIDI note envelope (PLAY).
// The engine writes the parameter members directly and calls Step once per base-rate frame.
struct Modulator {
  double rate = 48000.0;
  int source = 0;
  double move = 0.0;
  double keyTrack = 1.0;
  // How far envelope must rise above slowEnvelope to fire a trigger; 1e9 means never.
  double pingThreshold = 0.2;

  double followAttackCoef = 0.0;
  double followReleaseCoef = 0.0;
  double slowCoef = 0.0;
  double playReleaseCoef = 0.0;
  double lfoStep = 0.0;

  double envelope = 0.0;
  double slowEnvelope = 0.0;
  double lfoPhase = 0.0;
  bool pingLatched = false;
  double playEnvelope = 0.0;
  double keyOffset = 0.0;
  double velocity = 0.0;
  double pendingStrike = 0.0;
  int note = -1;
  bool noteAttack = false;
  bool gate = false;

  // Sets the rate and the rate-only coefficients, then clears the running state (audio set-up thread).
  void Prepare(double sampleRateHz);
  // Clears the running state; the held note, its velocity and its attack flag stay.
  void ClearState();

  void SetSpeed(double s);
  // PING SENSE 0..1 to pingThreshold; 0 switches the trigger off.
  void SetPingSense(double sense);

  void NoteOn(int noteNumber, double velocityNorm);
  void NoteOff(int noteNumber);

  ModulationStep Step(double left, double right);

  // Oversampled samples between the flavors' control ticks: 2 for an oscillator above 200 Hz, else 8.
  [[nodiscard]] int ControlInterval() const;
};

// The cutoff handed to the flavor for one frame: the modulation term is limited to +-10 octaves
// and the result to 10 Hz .. 0.45 x rate.
[[nodiscard]] double ModulatedCutoffHz(double cutoffLog2, double modulationOctaves, double rateHz);
// The same through an exp2 that keeps its last result: a settled, unmodulated cutoff repeats its argument
// frame after frame.
[[nodiscard]] double ModulatedCutoffHz(double cutoffLog2, double modulationOctaves, double rateHz,
                                       Exp2Memo& exp2);

} // namespace fe
