#pragma once

// The block renderer: one instance per flavor class, so every call on the current pair is a direct call
// on the concrete (final) class and can be inlined. The fading pair of a crossfade is reached through the
// Flavor interface. Include only from render_dispatch.cpp.

#include "engine/engine.h"
#include "engine/pair_as.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace fe {

namespace render_detail {

inline std::size_t Index(int i) {
  return static_cast<std::size_t>(i);
}

// One step of the dither generator: a 32-bit linear congruential recurrence.
inline std::uint32_t NextDither(std::uint32_t state) {
  return state * 1664525u + 1013904223u;
}

// The generator's state after `steps` steps, in O(log steps): the recurrence is an affine map modulo 2^32,
// and composing it with itself by squaring gives exactly the state the steps one by one would reach.
inline std::uint32_t AdvanceDither(std::uint32_t state, int steps) {
  std::uint32_t multiplier = 1664525u;
  std::uint32_t increment = 1013904223u;
  for (unsigned remaining = static_cast<unsigned>(std::max(0, steps)); remaining != 0; remaining >>= 1) {
    if ((remaining & 1u) != 0) {
      state = state * multiplier + increment;
    }
    increment = increment * multiplier + increment;
    multiplier *= multiplier;
  }
  return state;
}

// The step's value in [-0.00001, 0.00001): just enough noise to keep the filters out of limit cycles.
inline double DitherValue(std::uint32_t state) {
  return (static_cast<double>(state >> 8) * 0x1p-23 - 1.0) * 0.00001;
}

// False for a class that keeps the interface's empty SetParam: its control ticks skip the pushes, which
// would do nothing but cost four exp2 each. The interface itself (the fading pair) always takes them.
template <class F>
inline constexpr bool kTakesParams =
    std::is_same_v<F, Flavor> || !std::is_same_v<decltype(&F::SetParam), void (Flavor::*)(int, double)>;

// The slots of the control frame whose values a control tick hands to a class's SetParam: every smoothed
// slot but PEAK (which is written to the member) and, as slot kSmoothedCount, the main cutoff; for a class
// with kSmoothedParamsTaken only those it takes, in the same order, since handing over the others does
// nothing but cost a call and an exp2 each.
struct PushedSlots {
  std::array<int, kSmoothedCount> slots{};
  int count = 0;
};
template <class F>
consteval PushedSlots PushedSlotsOf() {
  PushedSlots pushed;
  for (int slot = 1; slot <= kSmoothedCount; ++slot) {
    const ParamId id =
        slot < kSmoothedCount ? kSmoothedParamIds[static_cast<std::size_t>(slot)] : kParamCutoff;
    bool taken = true;
    if constexpr (requires { F::kSmoothedParamsTaken; }) {
      taken = std::find(F::kSmoothedParamsTaken.begin(), F::kSmoothedParamsTaken.end(), id) !=
              F::kSmoothedParamsTaken.end();
    }
    if (taken) {
      pushed.slots[static_cast<std::size_t>(pushed.count++)] = slot;
    }
  }
  return pushed;
}
template <class F>
inline constexpr PushedSlots kPushedSlots = PushedSlotsOf<F>();

// What a control tick hands an instance, computed once for all instances of the tick: PEAK clamped to
// 0..1, then for each slot of `pushed` its smoothed value (the frequencies and the main cutoff as Hz).
template <const PushedSlots& pushed>
inline void ControlPushes(const double* controlFrame, double* pushes,
                          std::array<Exp2Memo, kSmoothedCount + 1>& exp2) {
  pushes[0] = std::clamp(controlFrame[kSlotPeak], 0.0, 1.0);
  for (int i = 0; i < pushed.count; ++i) {
    const int slot = pushed.slots[Index(i)];
    const double value = controlFrame[slot];
    const bool isFrequency = slot == kSmoothedCount || IsSmoothedFrequency(kSmoothedParamIds[Index(slot)]);
    pushes[slot] = isFrequency ? exp2[Index(slot)](value) : value;
  }
}

// F::PairRun where it exists; named only when asked for, as the flavors without one have none.
template <class F, bool kHasRun>
struct RunOf {
  using type = void;
};
template <class F>
struct RunOf<F, true> {
  using type = typename F::PairRun;
};

// A member the renderer carries from one block to the next, held in a local while a stage runs: read when
// made and written back when it goes out of scope, so a stage cannot read one and then forget to store it.
// The local stays in a register through the stage's loop, where the member could not (a store through a
// buffer pointer might reach it).
template <class T>
class Held {
public:
  explicit Held(T& carried) : value(carried), member(carried) {}
  ~Held() { member = value; }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

  T value;

private:
  T& member;
};

} // namespace render_detail

inline double Engine::MakeupGain(int flavorIndex, double driveNorm) const {
  const int row = flavorIndex >= 0 && flavorIndex < kFlavorCount ? flavorIndex : kFlavorCream;
  const double u = 32.0 * std::min(1.0, driveNorm);
  const int step = driveNorm < 0 ? 0 : std::min(31, static_cast<int>(u));
  const double fraction = driveNorm < 0 ? 0.0 : u - step;
  const double* gains = makeupGain[static_cast<std::size_t>(row)].data();
  return gains[step] + (gains[step + 1] - gains[step]) * fraction;
}

template <class F>
void Engine::ControlTick(F& instance, const double* pushes, double cutoffHz) {
  instance.peak = pushes[0];
  if constexpr (render_detail::kTakesParams<F>) {
    constexpr const render_detail::PushedSlots& pushed = render_detail::kPushedSlots<F>;
    for (int i = 0; i < pushed.count; ++i) {
      const int slot = pushed.slots[render_detail::Index(i)];
      instance.SetParam(slot < kSmoothedCount ? kSmoothedParamIds[render_detail::Index(slot)] : kParamCutoff,
                        pushes[slot]);
    }
  }
  instance.cutoff = cutoffHz;
  instance.Update();
}

template <class F>
void Engine::RenderBlock(float* left, float* right, int frames, const float* cutoffOffsets) {
  const std::array<F*, 2> live = PairAs<F>(current);
  if constexpr (!std::is_same_v<F, Flavor>) {
    if (live[0] == nullptr) [[unlikely]] {
      // The dispatch named a class the current pair is not of: render it through the interface rather
      // than call one class's code on another's instance.
      assert(false && "the current pair is not of the class the dispatch named");
      RenderBlock<Flavor>(left, right, frames, cutoffOffsets);
      return;
    }
  }
  BeginBlock(live, right != nullptr);
  if (frames <= 0) {
    return;
  }
  ControlPass(live, left, right, frames, cutoffOffsets);
  ChannelPass(*live[0], *live[1], left, right, frames);
  OutputStage(left, right, frames);
  if (xfadeCount > 0) {
    xfadeCount = std::max(0, xfadeCount - frames);
  }
}

template <class F>
void Engine::BeginBlock(const std::array<F*, 2>& live, bool stereo) {
  using render_detail::Index;
  if (stereo && wasMono) {
    // The right channel comes back from silence: start it clean rather than from a stale state.
    live[1]->Reset();
    liveOversamplers[1].Clear();
    liveDcBlockers[1].ClearState();
    dryDelays[1].Clear();
  }
  wasMono = !stereo;

  const int interval = modulator.ControlInterval();
  if (interval != controlInterval) {
    controlInterval = interval;
    for (int channel = 0; channel < 2; ++channel) {
      live[Index(channel)]->controlInterval = interval;
      live[Index(channel)]->OnControlIntervalChanged();
      if (xfadeCount > 0) {
        fading[Index(channel)]->controlInterval = interval;
        fading[Index(channel)]->OnControlIntervalChanged();
      }
    }
    controlCounter = 0;
  }
}

// Over the base-rate frames: the smoothed values (with the perform section's morphs), the modulation and
// its strikes, giving each frame its control frame and its modulated cutoff.
template <class F>
void Engine::ControlPass(const std::array<F*, 2>& live, const float* left, const float* right, int n,
                         const float* cutoffOffsets) {
  using render_detail::Index;
  double targets[kSmoothedCount];
  for (int slot = 0; slot < kSmoothedCount; ++slot) {
    const ParamId id = kSmoothedParamIds[Index(slot)];
    targets[slot] = IsSmoothedFrequency(id) ? std::log2(std::max(1.0, params[id])) : params[id];
  }
  const double cutoffTargetLog2 = std::log2(std::clamp(cutoff, 10.0, 20000.0));

  int morphBaseSlot = -1; // the main cutoff
  if (flavor == kFlavorTwin && params[kParamTwinDual] > 0.5) {
    morphBaseSlot = kSlotTwinCutoffA;
  } else if (flavor == kFlavorScream && params[kParamScreamDual] > 0.5) {
    morphBaseSlot = kSlotScreamLpCutoff;
  }
  const bool strikesAllowed = !(flavor == kFlavorComb && modulator.source == kSourceWave);
  const double gateStrike = params[kParamGateStrike];
  // A mono call feeds the left channel to both of the modulator's inputs.
  const float* modulationRight = right != nullptr ? right : left;
  const auto pass = [&](auto idleConstant) {
    constexpr bool kIdle = decltype(idleConstant)::value;
    constexpr int kMorphedSlots[] = {kSlotPeak, kSlotTwinResA, kSlotTwinResB, kSlotScreamHpRes,
                                     kSlotScreamLpRes};
    render_detail::Held<double> heldCutoffLog2(smoothedCutoffLog2);
    double& cutoffLog2 = heldCutoffLog2.value;
    double frameTargets[kSmoothedCount];
    std::copy(std::begin(targets), std::end(targets), std::begin(frameTargets));
    for (int i = 0; i < n; ++i) {
      cutoffLog2 += (cutoffTargetLog2 - cutoffLog2) * cutoffCoef;
      double offsetOctaves = 0.0;
      double depth = 1.0;
      if constexpr (!kIdle) {
        perform.Tick();
        for (const int slot : kMorphedSlots) {
          frameTargets[slot] = perform.MorphResonance(targets[slot]);
        }
        const double base = morphBaseSlot < 0 ? cutoffLog2 : smoothed[morphBaseSlot];
        offsetOctaves = perform.CutoffOffset(base);
        depth = 1.0 - std::max(perform.riseAmount, perform.killAmount);
      }
      double* frame = controlFrames.data() + Index(kControlFrameSize * i);
      for (int slot = 0; slot < kSmoothedCount; ++slot) {
        smoothed[slot] += (frameTargets[slot] - smoothed[slot]) * smoothCoef;
        frame[slot] = smoothed[slot];
      }
      frame[kSmoothedCount] = cutoffLog2;

      const ModulationStep step =
          modulator.Step(static_cast<double>(left[i]), static_cast<double>(modulationRight[i]));
      if (step.strike > 0 && strikesAllowed) {
        const double amount = std::clamp(step.strike * gateStrike, 0.0, 1.0);
        live[0]->Strike(amount);
        live[1]->Strike(amount);
      }
      double octaves = step.octaves * depth + offsetOctaves;
      if (cutoffOffsets != nullptr) {
        octaves += static_cast<double>(cutoffOffsets[i]);
      }
      cutoffTrack[Index(i)] = ModulatedCutoffHz(cutoffLog2, octaves, rate, cutoffTrackExp2);
    }
  };
  if (perform.IsIdle()) {
    pass(std::true_type{});
  } else {
    pass(std::false_type{});
  }
}

// The input oversampled, then the filter chain over the oversampled samples: drive, shaper, the flavor's
// ticks with their control ticks, dither and DC blocker, for the live pair and, during a crossfade, the
// fading one. The result stays in the oversamplers' work buffers.
template <class F>
void Engine::ChannelPass(F& liveLeft, F& liveRight, const float* left, const float* right, int n) {
  using render_detail::Index;
  const int channels = right != nullptr ? 2 : 1;
  const float* const samples[2] = {left, right};
  for (int channel = 0; channel < channels; ++channel) {
    double* in = inputs[Index(channel)].data();
    const float* source = samples[channel];
    for (int i = 0; i < n; ++i) {
      in[i] = static_cast<double>(source[i]);
    }
    Oversampler& chain = liveOversamplers[Index(channel)];
    chain.Upsample(in, n, chain.Work());
  }

  // Targets fixed for the call.
  ChannelTargets targets{type, params[kParamTwinTypeA], params[kParamTwinTypeB]};
  if (!perform.IsIdle()) {
    targets.type = perform.MorphType(targets.type);
    if constexpr (F::kSmoothsTwinTypes) {
      targets.twinTypeA = perform.MorphType(targets.twinTypeA);
      targets.twinTypeB = perform.MorphType(targets.twinTypeB);
    }
  }

  const bool withFading = xfadeCount >= 1;
  if (channels == 2) {
    if (withFading) {
      SampleLoop<F, true, true>(liveLeft, liveRight, n, targets);
    } else {
      SampleLoop<F, true, false>(liveLeft, liveRight, n, targets);
    }
  } else if (withFading) {
    SampleLoop<F, false, true>(liveLeft, liveRight, n, targets);
  } else {
    SampleLoop<F, false, false>(liveLeft, liveRight, n, targets);
  }
}

// The channel pass's loop for a stereo or mono call, with or without a crossfade. Both channels start from
// the stored smoothing values and control position, so they run the same trajectories and the same control
// ticks: the two channels are rendered side by side in one loop that steps the smoothers once for both.
// Each channel still sees exactly the operations it would alone, in the same order; the two independent
// filter chains only let the processor overlap their latencies.
template <class F, bool kStereo, bool kFading>
[[gnu::always_inline]] inline void Engine::SampleLoop(F& liveLeft, F& liveRight, int n,
                                                      const ChannelTargets& targets) {
  using render_detail::Index;
  constexpr bool kTwinTypes = F::kSmoothsTwinTypes;
  // A stereo pair that runs in lanes keeps its state in registers from one control tick to the next.
  constexpr bool kRun = kStereo && kRunsInPairs<F>;
  struct NoRun {
    NoRun(F& /*left*/, F& /*right*/) {}
    void Load() {}
    void Store() {}
  };
  using Run = std::conditional_t<kRun, typename render_detail::RunOf<F, kRun>::type, NoRun>;
  Run run(liveLeft, liveRight);

  const int oversampling = factor;
  const double oversampledCoef = smoothCoefOversampled;
  const double baseCoef = smoothCoef;
  const double driveTarget = drive;
  const int intervalNow = controlInterval;
  Flavor* const fadingLeft = fading[0];
  Flavor* const fadingRight = fading[1];
  double* const workLeft = liveOversamplers[0].Work();
  double* const workRight = liveOversamplers[1].Work();
  // The fading chains' own work buffers carry the fading pair's oversampled output.
  double* const fadedLeft = fadingOversamplers[0].Work();
  double* const fadedRight = fadingOversamplers[1].Work();
  render_detail::Held<double> heldDrive(smoothedDrive);
  render_detail::Held<double> heldType(smoothedType);
  render_detail::Held<double> heldTwinTypeA(smoothedTwinTypeA);
  render_detail::Held<double> heldTwinTypeB(smoothedTwinTypeB);
  render_detail::Held<int> heldCounter(controlCounter);
  // A chain the block does not run (the right one of a mono call, the fading ones without a crossfade)
  // gets back the state it gave.
  render_detail::Held<DcBlocker> heldLiveDcLeft(liveDcBlockers[0]);
  render_detail::Held<DcBlocker> heldLiveDcRight(liveDcBlockers[1]);
  render_detail::Held<DcBlocker> heldFadingDcLeft(fadingDcBlockers[0]);
  render_detail::Held<DcBlocker> heldFadingDcRight(fadingDcBlockers[1]);
  render_detail::Held<std::uint32_t> heldDither(ditherState);
  double& driveNow = heldDrive.value;
  double& typeNow = heldType.value;
  double& twinTypeA = heldTwinTypeA.value;
  double& twinTypeB = heldTwinTypeB.value;
  int& counter = heldCounter.value;
  DcBlocker& liveDcLeft = heldLiveDcLeft.value;
  DcBlocker& liveDcRight = heldLiveDcRight.value;
  DcBlocker& fadingDcLeft = heldFadingDcLeft.value;
  DcBlocker& fadingDcRight = heldFadingDcRight.value;
  // The left channel takes the block's first n * oversampling dither steps, the right one the next.
  const int ditherSteps = n * oversampling;
  std::uint32_t ditherLeft = heldDither.value;
  std::uint32_t ditherRight = render_detail::AdvanceDither(heldDither.value, ditherSteps);

  for (int i = 0; i < n; ++i) {
    driveNow += (driveTarget - driveNow) * baseCoef;
    const double preGain = 1.0 + 31.0 * driveNow;
    const double makeup = MakeupGain(flavor, driveNow);
    double fadingMakeup = 0.0;
    if constexpr (kFading) {
      fadingMakeup = MakeupGain(fadingFlavor, driveNow);
    }
    const double* frame = controlFrames.data() + Index(kControlFrameSize * i);
    const double cutoffHz = cutoffTrack[Index(i)];
    for (int k = 0; k < oversampling; ++k) {
      const int q = i * oversampling + k;
      typeNow += (targets.type - typeNow) * oversampledCoef;
      const double typeClamped = std::clamp(typeNow, 0.0, 1.0);
      liveLeft.type = typeClamped;
      if constexpr (kStereo) {
        liveRight.type = typeClamped;
      }
      if constexpr (kTwinTypes) {
        twinTypeA += (targets.twinTypeA - twinTypeA) * oversampledCoef;
        twinTypeB += (targets.twinTypeB - twinTypeB) * oversampledCoef;
        liveLeft.SetParam(kParamTwinTypeA, twinTypeA);
        liveLeft.SetParam(kParamTwinTypeB, twinTypeB);
        if constexpr (kStereo) {
          liveRight.SetParam(kParamTwinTypeA, twinTypeA);
          liveRight.SetParam(kParamTwinTypeB, twinTypeB);
        }
      }
      if (counter == 0) {
        run.Store();
        double pushes[kSmoothedCount + 1];
        if constexpr (kFading) {
          render_detail::ControlPushes<render_detail::kPushedSlots<Flavor>>(frame, pushes, pushExp2);
        } else if constexpr (render_detail::kTakesParams<F>) {
          render_detail::ControlPushes<render_detail::kPushedSlots<F>>(frame, pushes, pushExp2);
        } else {
          pushes[0] = std::clamp(frame[kSlotPeak], 0.0, 1.0);
        }
        ControlTick(liveLeft, pushes, cutoffHz);
        if constexpr (kFading) {
          fadingLeft->type = typeClamped;
          ControlTick<Flavor>(*fadingLeft, pushes, cutoffHz);
        }
        if constexpr (kStereo) {
          ControlTick(liveRight, pushes, cutoffHz);
          if constexpr (kFading) {
            fadingRight->type = typeClamped;
            ControlTick<Flavor>(*fadingRight, pushes, cutoffHz);
          }
        }
        run.Load();
      }
      counter = counter + 1 >= intervalNow ? 0 : counter + 1;

      // The shaper is computed once and doubled: Shape(x) + Shape(x) to the last bit.
      ditherLeft = render_detail::NextDither(ditherLeft);
      const double noiseLeft = render_detail::DitherValue(ditherLeft);
      const double xLeft = (preGain * workLeft[q]) * 0.5;
      double noiseRight = 0.0;
      double xRight = 0.0;
      if constexpr (kStereo) {
        ditherRight = render_detail::NextDither(ditherRight);
        noiseRight = render_detail::DitherValue(ditherRight);
        xRight = (preGain * workRight[q]) * 0.5;
      }
      if constexpr (kRun) {
        const Lanes shaped = ShapeOfPair(liveLeft, liveRight, Lanes::Of(xLeft, xRight));
        const Lanes y = run.Tick((shaped + shaped) * makeup + Lanes::Of(noiseLeft, noiseRight), typeClamped);
        workRight[q] = liveDcRight.Process(y.Right());
        workLeft[q] = liveDcLeft.Process(y.Left());
      } else if constexpr (kStereo && kTicksInPairs<F>) {
        const Lanes shaped = ShapeOfPair(liveLeft, liveRight, Lanes::Of(xLeft, xRight));
        // Named through a type that depends on the loop's own constants: clang checks a discarded branch
        // once F is known, and the flavors without a pair tick have no F::TickPair.
        using Paired = std::conditional_t<kStereo, F, F>;
        const Lanes y = Paired::TickPair(liveLeft, liveRight,
                                         (shaped + shaped) * makeup + Lanes::Of(noiseLeft, noiseRight));
        workRight[q] = liveDcRight.Process(y.Right());
        workLeft[q] = liveDcLeft.Process(y.Left());
      } else {
        const double shapedLeft = liveLeft.Shape(xLeft);
        const double yLeft = liveLeft.Tick((shapedLeft + shapedLeft) * makeup + noiseLeft);
        if constexpr (kStereo) {
          const double shapedRight = liveRight.Shape(xRight);
          const double yRight = liveRight.Tick((shapedRight + shapedRight) * makeup + noiseRight);
          workRight[q] = liveDcRight.Process(yRight);
        }
        workLeft[q] = liveDcLeft.Process(yLeft);
      }
      if constexpr (kFading) {
        const double fadedY = fadingLeft->Tick(2.0 * fadingLeft->Shape(xLeft) * fadingMakeup + noiseLeft);
        fadedLeft[q] = fadingDcLeft.Process(fadedY);
        if constexpr (kStereo) {
          const double fadedYRight =
              fadingRight->Tick(2.0 * fadingRight->Shape(xRight) * fadingMakeup + noiseRight);
          fadedRight[q] = fadingDcRight.Process(fadedYRight);
        }
      }
    }
  }
  run.Store();
  // The generator ends where the right channel's steps end; a mono call advances it as far.
  heldDither.value = kStereo ? ditherRight : render_detail::AdvanceDither(ditherLeft, ditherSteps);
}

// Back to the base rate, the crossfade from the fading pair, then the dry path delayed to match the chain,
// MIX and the output gain, written over the caller's samples.
inline void Engine::OutputStage(float* left, float* right, int n) {
  using render_detail::Index;
  double mixTarget = mix;
  if (!perform.IsIdle()) {
    mixTarget = perform.MorphMix(mixTarget);
  }
  const double gainTarget = std::pow(10.0, params[kParamOutput] / 20.0);
  const double baseCoef = smoothCoef;
  const bool withFading = xfadeCount >= 1;
  const int channels = right != nullptr ? 2 : 1;
  float* const samples[2] = {left, right};
  // Both channels start from the stored values and run the same trajectories.
  render_detail::Held<double> heldMix(smoothedMix);
  render_detail::Held<double> heldGain(smoothedOutputGain);
  const double mixStart = heldMix.value;
  const double gainStart = heldGain.value;
  for (int channel = 0; channel < channels; ++channel) {
    float* channelSamples = samples[channel];
    double* out = outputs[Index(channel)].data();
    Oversampler& chain = liveOversamplers[Index(channel)];
    chain.Downsample(chain.Work(), n, out);
    if (withFading) {
      Oversampler& fadingChain = fadingOversamplers[Index(channel)];
      fadingChain.Downsample(fadingChain.Work(), n, fadingOut.data());
      const double* faded = fadingOut.data();
      const double length = xfadeLen;
      for (int i = 0; i < n; ++i) {
        const double w = std::clamp((i + 1 + xfadeLen - xfadeCount) / length, 0.0, 1.0);
        out[i] = (1.0 - w) * faded[i] + w * out[i];
      }
    }

    DryDelay& dryLine = dryDelays[Index(channel)];
    double mixNow = mixStart;
    double gainNow = gainStart;
    for (int i = 0; i < n; ++i) {
      const double dry = dryLine.Process(static_cast<double>(channelSamples[i]));
      mixNow += (mixTarget - mixNow) * baseCoef;
      gainNow += (gainTarget - gainNow) * baseCoef;
      channelSamples[i] = static_cast<float>(((1.0 - mixNow) * dry + mixNow * out[i]) * gainNow);
    }
    heldMix.value = mixNow;
    heldGain.value = gainNow;
  }
}

} // namespace fe
