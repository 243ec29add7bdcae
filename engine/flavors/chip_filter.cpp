/*
 * Update only records the cutoff, PEAK and rate as a pending request and sets how many samples a
 * setting is held. TakeOver, which the per-sample count triggers, settles any pending request into
 * quantised register values and copies them into the held state. Reset settles at once and writes
 * the held values directly, so the first samples already use the present settings.
 */
#include "engine/flavors/chip_filter.h"

#include <cmath>
#include <numbers>

namespace fe {
namespace {

constexpr double kLowestHz = 180.0;
constexpr double kOctaves = 6.0;
constexpr double kHighestStep = 2047.0;
// The steps are spaced more finely toward the top, as a chip's cutoff register bends.
constexpr double kStepCurve = 0.85;
constexpr double kInverseStepCurve = 20.0 / 17.0;
constexpr double kResonanceSteps = 15.0;

} // namespace

void ChipFilter::Update() {
  request = {cutoff, peak, rate};
  requestPending = true;
  // The hold lasts 20 ms of samples; at a rate of 48000 this is 960, the header's default.
  holdPeriod = static_cast<int>(rate / 50.0);
}

void ChipFilter::SettleRequest() {
  const double cutoffHz = request.cutoffHz;
  const double rateHz = request.rateHz;
  const double clampedHz =
      cutoffHz < kLowestHz ? kLowestHz : std::min(kLowestHz * std::exp2(kOctaves), cutoffHz);
  const double position = std::log2(clampedHz / kLowestHz) / kOctaves;
  const double step = std::round(std::pow(position, kInverseStepCurve) * kHighestStep);
  const double steppedHz = kLowestHz * std::exp2(kOctaves * std::pow(step / kHighestStep, kStepCurve));
  const double warpHz = steppedHz < 1.0 ? 1.0 : std::min(0.49 * rateHz, steppedHz);
  newG = std::tan(std::numbers::pi * warpHz / rateHz);

  // PEAK snaps to 16 levels, giving q from 0.6 to 5.0; PEAK 0.5 rounds to level 8, so q = 8 * 4.4
  // / 15 + 0.6 ≈ 2.95. The output gain falls as q^-0.35.
  const double q = std::round(kResonanceSteps * request.peakNorm) * 4.4 / kResonanceSteps + 0.6;
  newDamping = 1.0 / q;
  newGain = std::pow(q, -0.35);
  requestPending = false;
}

void ChipFilter::TakeOver() {
  if (requestPending) {
    SettleRequest();
  }
  state.heldG = newG;
  state.heldDamping = newDamping;
  state.heldGain = newGain;
  holdCount = 0;
}

void ChipFilter::Reset() {
  holdCount = 0;
  Update();
  SettleRequest();
  state = ChipState<double>{};
  state.heldG = newG;
  state.heldDamping = newDamping;
  state.heldGain = newGain;
}

} // namespace fe
