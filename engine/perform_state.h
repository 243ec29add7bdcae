#pragma once

#include "engine/flavor_ids.h"

#include <array>

namespace fe {

// TYPE values that the WAH, KILL and RISE effects pull toward, one column per flavor.
enum PerformMorphRow { kMorphRowWah = 0, kMorphRowKill = 1, kMorphRowRise = 2 };
inline constexpr std::array<std::array<double, kFlavorCount>, 3> kPerformMorphTargets = {
    PerFlavor<double>({0.5, 1.0, 0.0, 0.5, 0.5, 1.0, 0.0, 0.0, 0.0, 0.5, 0.4}),
    PerFlavor<double>({0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}),
    PerFlavor<double>({0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}),
};

// The perform section's DSP: ramped hold amounts, glides of the pad and strip positions, the
// tempo-synced RISE sweep and the strike ramp, plus the morph formulas the renderer applies.
struct PerformState {
  double rate = 48000.0;
  double tempo = 120.0;

  double xyAttackCoef = 0.0;
  double xyReleaseCoef = 0.0;
  double wahAttackCoef = 0.0;
  double wahReleaseCoef = 0.0;
  double killAttackCoef = 0.0;
  double killReleaseCoef = 0.0;
  double riseAttackCoef = 0.0;
  double riseReleaseCoef = 0.0;
  double riseMixCoef = 0.0;
  double dryCoef = 0.0;
  double glideCoef = 0.0;
  double strikeDecay = 0.0;
  double riseUpStep = 0.0;
  double riseDownStep = 0.0;
  int samplesPerMs = 48;
  int flavor = 0;

  bool xyOn = false;
  bool wahOn = false;
  bool killOn = false;
  bool riseOn = false;
  bool dryOn = false;

  double xyAmount = 0.0;
  double wahAmount = 0.0;
  double killAmount = 0.0;
  double riseAmount = 0.0;
  double dryAmount = 0.0;

  // Positions in log2 Hz (X, wah) and 0..1 (Y); the constants are the positions at 0.5.
  double targetX = 9.304820237218404;
  double targetY = 0.5;
  double targetWahPos = 9.777291312217622;
  double glideX = 9.304820237218404;
  double glideY = 0.5;
  double glideWahPos = 9.777291312217622;

  double riseRamp = 0.0;
  double riseShape = 0.0;
  double riseMix = 0.0;
  double strikeLevel = 0.0;
  double strikeStep = 0.0;
  double strikeTarget = 0.0;
  int strikeCount = 0;

  PerformState();

  // Audio set-up thread. A rate of 1000 Hz or less counts as 48000.
  void Prepare(double sampleRateHz);
  // Ends every effect at once: flags off, amounts and ramps 0, glides at their targets.
  void Reset();
  // A tempo of 0 or below counts as 120 BPM.
  void SetTempo(double bpm);

  // PERF X, PERF Y and PERF WAH POS (0..1); an effect that is off starts from the new position.
  void SetX(double xNorm);
  void SetY(double yNorm);
  void SetWahPos(double posNorm);

  // The cutoff boost of the strike pad: up to 3 octaves within one millisecond.
  void StartStrike(double velocityNorm);

  void Tick();
  [[nodiscard]] bool IsIdle() const;

  [[nodiscard]] double MorphResonance(double v) const;
  [[nodiscard]] double CutoffOffset(double base) const;
  [[nodiscard]] double MorphType(double t) const;
  [[nodiscard]] double MorphMix(double m) const;
};

} // namespace fe
