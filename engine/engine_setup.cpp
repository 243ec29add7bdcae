/*
 * Sets the engine up for a sample rate and block size and brings it back to a known state. Prepare
 * settles the rate and block size, calls SizeAndCreate only when instances are missing or either
 * value changed, then always calls Restart. Restart loads every parameter default into params, the
 * modulator and all flavor instances, picks the current pair and the fade lengths, and ends in
 * Reset. Reset clears the fades, applies a pending factor or flavor, snaps each smoothed value to
 * its target and clears the current pair's filter, oversampler, DC-blocker and dry-delay state.
 * NoteOn, NoteOff and SetTempo pass straight through.
 */
#include "engine/engine.h"
#include "engine/makeup_gains.h"
#include "engine/one_pole.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace fe {

namespace {

// A negative count becomes 0, so it can never wrap into a huge size_t length or index.
std::size_t Size(int count) {
  return static_cast<std::size_t>(std::max(0, count));
}

} // namespace

Engine::Engine() = default;

Engine::~Engine() = default;

void Engine::Prepare(double sampleRate, int maxBlockFrames) {
  // A rate that is not finite and positive counts as 48 kHz; the clamp keeps lengths such as the 10 ms
  // crossfade within int and the DC blocker's pole inside the unit circle.
  const double newRate = std::isfinite(sampleRate) && sampleRate > 0
                             ? std::clamp(sampleRate, kMinRateHz, kMaxRateHz)
                             : kDefaultRateHz;
  // A block size below 1 falls back to 64 frames; a larger one is capped at kMaxBlockFrames.
  const int newMaxBlock = maxBlockFrames >= 1 ? std::min(maxBlockFrames, kMaxBlockFrames) : 64;
  // Hosts prepare again at the same rate and block size on every activation and deactivation: then the
  // buffers and flavor instances in place serve again, and only a new rate or block size allocates.
  if (instances[0] == nullptr || newRate != rate || newMaxBlock != maxBlock) {
    rate = newRate;
    maxBlock = newMaxBlock;
    SizeAndCreate();
  }
  Restart();
}

// Buffers take maxBlock frames, and controlFrames takes kControlFrameSize values per frame. Each
// flavor gets a fresh instance per channel at slot 2 * f + channel, so left instances sit at even
// slots and right ones at odd slots.
void Engine::SizeAndCreate() {
  for (int channel = 0; channel < 2; ++channel) {
    inputs[Size(channel)].assign(Size(maxBlock), 0.0);
    outputs[Size(channel)].assign(Size(maxBlock), 0.0);
  }
  cutoffTrack.assign(Size(maxBlock), 0.0);
  controlFrames.assign(Size(kControlFrameSize * maxBlock), 0.0);
  fadingOut.assign(Size(maxBlock), 0.0);
  for (int channel = 0; channel < 2; ++channel) {
    // The chains are prepared with whatever factor is present now; Restart sets the real one
    // through SetFactor.
    liveOversamplers[Size(channel)].Prepare(factor, maxBlock);
    fadingOversamplers[Size(channel)].Prepare(factor, maxBlock);
  }
  for (int f = 0; f < kFlavorCount; ++f) {
    for (int channel = 0; channel < 2; ++channel) {
      std::unique_ptr<Flavor>& slot = instances[Size(2 * f + channel)];
      slot = MakeFlavor(f);
      // This is the single SetChannel call that Flavor expects right after creation.
      slot->SetChannel(channel);
    }
  }
}

void Engine::Restart() {
  cutoffCoef = OnePoleCoef(0.005, rate);
  smoothCoef = OnePoleCoef(0.01, rate);

  modulator.Prepare(rate);
  perform.Prepare(rate);
  // The performer only ever sees a flavor inside 0..kFlavorCount - 1.
  perform.flavor = std::clamp(flavor, 0, kFlavorCount - 1);
  lastPerfStrike = 0;

  for (int id = 0; id < kParamCount; ++id) {
    params[id] = kParamSpecs[Size(id)].defaultValue;
  }
  // The factor is never below 4: a flavor needing 2 gets 4, and one needing 8 gets 8.
  factor = std::max(4, MinOversamplingFor(flavor));

  // The modulator takes the defaults exactly as SetParam would set them.
  modulator.source = kSourceFollow;
  modulator.move = 0;
  modulator.SetSpeed(kParamSpecs[kParamSpeed].defaultValue);
  modulator.keyTrack = 1;
  modulator.SetPingSense(kParamSpecs[kParamPingSense].defaultValue);

  // Every instance takes the defaults; SetOversampling below resets its state, so an instance that has
  // run before starts again exactly as a new one.
  for (const std::unique_ptr<Flavor>& slot : instances) {
    Flavor& instance = *slot;
    instance.cutoff = cutoff;
    // Peak and type are clamped into 0..1 before an instance sees them; cutoff passes unchanged.
    instance.peak = std::clamp(peak, 0.0, 1.0);
    instance.type = std::clamp(type, 0.0, 1.0);
    for (int id = 0; id < kParamCount; ++id) {
      instance.SetParam(id, params[id]);
    }
  }
  makeupGain = MakeupGains();

  smoothedCutoffLog2 = std::log2(std::clamp(cutoff, 10.0, 20000.0));
  for (int channel = 0; channel < 2; ++channel) {
    for (Oversampler* chain : {&liveOversamplers[Size(channel)], &fadingOversamplers[Size(channel)]}) {
      chain->SetFactor(factor);
      chain->Clear();
    }
  }
  current = {instances[Size(2 * flavor)].get(), instances[Size(2 * flavor + 1)].get()};

  // These are 10 ms and 5 ms, rounded and at least one sample: at 48 kHz they come to 480 and 240.
  xfadeLen = std::max(1, static_cast<int>(RoundHalfAwayFromZero(0.01 * rate)));
  fadeLen = std::max(1, static_cast<int>(RoundHalfAwayFromZero(0.005 * rate)));

  // With the pending values equal to the present ones, the Reset below switches nothing.
  pendingFlavor = flavor;
  pendingFactor = factor;
  SetOversampling();
  Reset();
}

void Engine::Reset() {
  fadeOutCount = 0;
  fadeInCount = 0;
  xfadeCount = 0;
  started = false;

  // Before the first Prepare there are no instances, so a pending factor or flavor waits.
  if (instances[0]) {
    if (pendingFactor != factor) {
      factor = pendingFactor;
      SetOversampling();
    }
    if (pendingFlavor != flavor) {
      SwitchFlavor(pendingFlavor);
    }
  }

  smoothedType = type;
  smoothedTwinTypeA = params[kParamTwinTypeA];
  smoothedTwinTypeB = params[kParamTwinTypeB];
  smoothedCutoffLog2 = std::log2(std::clamp(cutoff, 10.0, 20000.0));
  for (int slot = 0; slot < kSmoothedCount; ++slot) {
    const ParamId id = kSmoothedParamIds[Size(slot)];
    // Frequency parameters smooth as log2 of Hz, floored at 1 Hz so the result stays at or above
    // 0: 1000 Hz smooths as about 9.97, and PushFlavorParams restores it with exp2. The others
    // smooth linearly.
    smoothed[slot] = IsSmoothedFrequency(id) ? std::log2(std::max(1.0, params[id])) : params[id];
  }

  for (int channel = 0; channel < 2; ++channel) {
    Flavor* instance = current[Size(channel)];
    if (instance == nullptr) {
      continue;
    }
    // The snapped values go in before the instance's Reset, so its coefficients are computed from
    // them at once, with no ramp.
    PushFlavorParams(*instance);
    instance->cutoff = cutoff;
    instance->type = std::clamp(smoothedType, 0.0, 1.0);
    instance->SetParam(kParamTwinTypeA, smoothedTwinTypeA);
    instance->SetParam(kParamTwinTypeB, smoothedTwinTypeB);
    instance->Reset();
    liveOversamplers[Size(channel)].Clear();
    liveDcBlockers[Size(channel)].ClearState();
    dryDelays[Size(channel)].Clear();
  }

  // A fixed seed makes each Reset start the same dither sequence.
  ditherState = 0xC01A4DE5u;
  smoothedDrive = drive;
  smoothedMix = mix;
  // OUTPUT in dB becomes a linear gain: 0 dB gives 1 and -6 dB about 0.5.
  smoothedOutputGain = std::pow(10.0, params[kParamOutput] / 20.0);
  controlCounter = 0;
  wasMono = false;
  modulator.ClearState();
  perform.Reset();
}

void Engine::PushFlavorParams(Flavor& instance) {
  // PEAK goes straight into the member, while the loop hands over slots from 1 on.
  instance.peak = std::clamp(smoothed[kSlotPeak], 0.0, 1.0);
  for (int slot = 1; slot < kSmoothedCount; ++slot) {
    const ParamId id = kSmoothedParamIds[Size(slot)];
    instance.SetParam(id, IsSmoothedFrequency(id) ? std::exp2(smoothed[slot]) : smoothed[slot]);
  }
  instance.SetParam(kParamCutoff, std::exp2(smoothedCutoffLog2));
}

void Engine::NoteOn(int note, double velocity) {
  modulator.NoteOn(note, velocity);
}

void Engine::NoteOff(int note) {
  modulator.NoteOff(note);
}

void Engine::SetTempo(double bpm) {
  perform.SetTempo(bpm);
}

} // namespace fe
