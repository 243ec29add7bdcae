/*
 * Takes one parameter change on the audio thread: it rejects bad ids and non-finite values, clamps
 * and stores the value, then routes it. Core parameters rebuild a CoreSettings and go through
 * ApplySettings, which clamps them, records the pending flavor and oversampling factor, and writes
 * the clamped values back into params. Modulator and perform ids update those objects,
 * flavor-specific ids go to the current instance pair, and smoothed ids are only stored.
 */
#include "engine/engine.h"

#include <algorithm>
#include <cmath>

namespace fe {

void Engine::SetParam(int id, double value) {
  // An id outside the table would index past every per-parameter array; it is ignored.
  if (id < 0 || id >= kParamCount) {
    return;
  }
  // A value that is not a number leaves the parameter as it was: clamping would turn NaN into the
  // maximum and an infinity into an extreme, neither of which the host meant.
  if (!std::isfinite(value)) {
    return;
  }
  const double v = ClampParam(id, value);
  params[id] = v;

  // Starting from pendingFlavor rather than flavor keeps a later cutoff edit from undoing a flavor
  // change the audio path has not yet taken up.
  CoreSettings settings{
      pendingFlavor, cutoff, peak, type, drive, mix, params[kParamProcessing] >= 0.5 ? 4 : 2};
  switch (id) {
  case kParamFlavor:
    // Rounds half away from zero: 2.5 selects flavor 3.
    settings.flavor = static_cast<int>(RoundHalfAwayFromZero(v));
    ApplySettings(settings);
    break;
  case kParamCutoff:
    settings.cutoff = v;
    ApplySettings(settings);
    break;
  case kParamPeak:
    settings.peak = v;
    ApplySettings(settings);
    break;
  case kParamType:
    settings.type = v;
    ApplySettings(settings);
    break;
  case kParamDrive:
    settings.drive = v;
    ApplySettings(settings);
    break;
  case kParamMix:
    settings.mix = v;
    ApplySettings(settings);
    break;
  case kParamProcessing:
    settings.quality = v >= 0.5 ? 4 : 2;
    ApplySettings(settings);
    break;
  case kParamSource:
    modulator.source = std::clamp(static_cast<int>(RoundHalfAwayFromZero(v)), kSourceFollow, kSourcePlay);
    break;
  case kParamMove:
    modulator.move = std::clamp(v, -1.0, 1.0);
    break;
  case kParamSpeed:
    modulator.SetSpeed(v);
    break;
  case kParamKeyTrack:
    modulator.keyTrack = std::clamp(v, 0.0, 1.0);
    break;
  case kParamPingSense:
    modulator.SetPingSense(v);
    break;
  case kParamPing: {
    const bool pressed = v >= 0.5;
    // PING strikes only on a rising edge: the values 0, 1, 1, 0, 1 strike twice.
    if (pressed && !pingHeld) {
      Strike(1.0);
    }
    pingHeld = pressed;
    break;
  }
  case kParamPerfXy:
    perform.xyOn = v > 0.5;
    break;
  case kParamPerfWah:
    perform.wahOn = v > 0.5;
    break;
  case kParamPerfKill:
    perform.killOn = v > 0.5;
    break;
  case kParamPerfRise:
    perform.riseOn = v > 0.5;
    break;
  case kParamPerfDry:
    perform.dryOn = v > 0.5;
    break;
  case kParamPerfX:
    perform.SetX(v);
    break;
  case kParamPerfY:
    perform.SetY(v);
    break;
  case kParamPerfWahPos:
    perform.SetWahPos(v);
    break;
  case kParamPerfStrike:
    // Only a move away from 0 strikes, so 0.8 then 0.6 strikes once, at 0.8.
    if (v > 0 && lastPerfStrike == 0) {
      PerformStrike(v);
    }
    lastPerfStrike = v;
    break;
  case kParamTwinDual:
  case kParamTwinTypeA:
  case kParamTwinTypeB:
  case kParamTwinLink:
  case kParamScreamDual:
  case kParamGateStrike:
  case kParamOutput:
  case kParamChaosBite:
    // The current pair is empty before Prepare; SwitchFlavor later pushes every stored value to
    // the new pair.
    for (Flavor* instance : current) {
      if (instance != nullptr) {
        instance->SetParam(id, v);
      }
    }
    break;
  default:
    // The smoothed ids are only stored: the renderer smooths toward params every block.
    break;
  }
}

void Engine::ApplySettings(const CoreSettings& settings) {
  // Any other quality counts as 2; the flavor's minimum can then raise it, so quality 2 with a
  // flavor that needs 4 gives factor 4.
  const int quality =
      settings.quality == 1 || settings.quality == 2 || settings.quality == 4 ? settings.quality : 2;
  pendingFactor = std::max(quality, MinOversamplingFor(settings.flavor));
  pendingFlavor = settings.flavor;
  cutoff = std::clamp(settings.cutoff, 20.0, 20000.0);
  peak = std::clamp(settings.peak, 0.0, 1.0);
  type = std::clamp(settings.type, 0.0, 1.0);
  drive = std::clamp(settings.drive, 0.0, 1.0);
  mix = std::clamp(settings.mix, 0.0, 1.0);

  params[kParamProcessing] = settings.quality >= 4 ? 1.0 : 0.0;
  params[kParamFlavor] = pendingFlavor;
  params[kParamCutoff] = cutoff;
  params[kParamPeak] = peak;
  params[kParamType] = type;
  params[kParamDrive] = drive;
  params[kParamMix] = mix;

  // Before the first Process call, once instances exist, factor and flavor change at once;
  // afterwards ProcessPiece takes up the pending values through a fade-out or a crossfade.
  if (instances[0] && !started) {
    if (pendingFactor != factor) {
      factor = pendingFactor;
      SetOversampling();
    }
    if (pendingFlavor != flavor) {
      SwitchFlavor(pendingFlavor);
    }
  }
}

} // namespace fe
