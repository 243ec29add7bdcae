// The engine's strike operations and the smoothing snap that the XY pad's commit asks for.

#include "engine/engine.h"

#include <algorithm>
#include <cmath>

namespace fe {

namespace {

// Written so that a NaN amount counts as 0 instead of slipping through a clamp.
double ClampUnit(double v) {
  return v > 0.0 ? std::min(v, 1.0) : 0.0;
}

} // namespace

void Engine::Strike(double amount) {
  // Before the first Prepare there is no pair to strike.
  if (current[0] == nullptr || current[1] == nullptr) {
    return;
  }
  const double a = ClampUnit(amount * params[kParamGateStrike]);
  current[0]->Strike(a);
  current[1]->Strike(a);
}

void Engine::PerformStrike(double velocity) {
  if (flavor == kFlavorGate) {
    Strike(velocity);
    return;
  }
  perform.StartStrike(velocity);
}

void Engine::SnapSmoothing() {
  perform.glideX = perform.targetX;
  perform.glideY = perform.targetY;
  perform.xyOn = false;
  perform.xyAmount = 0.0;

  smoothedCutoffLog2 = std::log2(std::clamp(cutoff, 10.0, 20000.0));
  for (const int slot : {kSlotTwinCutoffA, kSlotTwinCutoffB, kSlotScreamHpCutoff, kSlotScreamLpCutoff}) {
    const auto id = static_cast<std::size_t>(kSmoothedParamIds[static_cast<std::size_t>(slot)]);
    smoothed[slot] = std::log2(std::max(1.0, params[id]));
  }
  // With the XY amount now 0 only the WAH and RISE parts of the morph act on the resonances.
  for (const int slot : {kSlotPeak, kSlotTwinResA, kSlotTwinResB, kSlotScreamHpRes, kSlotScreamLpRes}) {
    const auto id = static_cast<std::size_t>(kSmoothedParamIds[static_cast<std::size_t>(slot)]);
    smoothed[slot] = perform.MorphResonance(params[id]);
  }
}

} // namespace fe
