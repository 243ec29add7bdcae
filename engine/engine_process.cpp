#include "engine/engine.h"
#include "engine/one_pole.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace fe {

namespace {

std::size_t Index(int i) {
  return static_cast<std::size_t>(i);
}

// A sample that is not finite would poison every filter state it reaches; it enters as silence.
void ReplaceNonFinite(float* samples, int count) {
  for (int i = 0; i < count; ++i) {
    samples[i] = std::isfinite(samples[i]) ? samples[i] : 0.0f;
  }
}

} // namespace

int LatencyFor(int flavor, bool highQuality) {
  return ChainLatency(std::max(highQuality ? 4 : 2, MinOversamplingFor(flavor)));
}

void Engine::Process(float* left, float* rightOrNull, int frames, const float* cutoffOffsetOrNull) {
  started = true;
  if (frames <= 0) {
    return;
  }
  if (current[0] == nullptr) {
    // Not prepared: there is nothing to filter with, and the caller's buffers must not echo the input.
    std::fill(left, left + frames, 0.0f);
    if (rightOrNull != nullptr) {
      std::fill(rightOrNull, rightOrNull + frames, 0.0f);
    }
    return;
  }
  // Longer blocks than prepared are taken in prepared-size pieces, as separate calls would be.
  for (int done = 0; done < frames;) {
    const int piece = std::min(maxBlock, frames - done);
    ProcessPiece(left + done, rightOrNull != nullptr ? rightOrNull + done : nullptr, piece,
                 cutoffOffsetOrNull != nullptr ? cutoffOffsetOrNull + done : nullptr);
    done += piece;
  }
}

void Engine::ProcessPiece(float* left, float* right, int frames, const float* cutoffOffsets) {
  ReplaceNonFinite(left, frames);
  if (right != nullptr) {
    ReplaceNonFinite(right, frames);
  }
  int pos = 0;
  while (pos < frames) {
    if (pendingFactor != factor && fadeOutCount == 0 && fadeInCount == 0) {
      fadeOutCount = fadeLen;
    } else if (pendingFactor == factor && fadeOutCount == 0 && xfadeCount == 0 && pendingFlavor != flavor) {
      // The fading pair continues from exactly the live history while the new pair starts clean.
      fading = current;
      for (std::size_t channel = 0; channel < 2; ++channel) {
        fadingOversamplers[channel].CopyStateFrom(liveOversamplers[channel]);
        fadingDcBlockers[channel] = liveDcBlockers[channel];
      }
      fadingFlavor = flavor;
      SwitchFlavor(pendingFlavor);
      // Half the chain latency more, so the blend spans the old pair's output still in the chain.
      xfadeCount = xfadeLen + ChainLatency(liveOversamplers[0].Factor()) / 2;
    }

    int len = frames - pos;
    if (fadeOutCount > 0) {
      len = std::min(len, fadeOutCount);
    }
    if (xfadeCount > 0) {
      len = std::min(len, xfadeCount);
    }
    float* pieceRight = right != nullptr ? right + pos : nullptr;
    RenderCurrentFlavor(left + pos, pieceRight, len,
                        cutoffOffsets != nullptr ? cutoffOffsets + pos : nullptr);
    ApplyFadeGains(left + pos, pieceRight, len);
    CountFades(len);
    pos += len;
  }
}

void Engine::ApplyFadeGains(float* left, float* right, int len) const {
  if (fadeOutCount <= 0 && fadeInCount <= 0) {
    return;
  }
  // The last sample of a fade-out is multiplied by 0, the first of a fade-in by 1 / fadeLen.
  const double fadeLength = fadeLen;
  const bool out = fadeOutCount > 0;
  const int numeratorAtZero = out ? fadeOutCount - 1 : fadeLen - fadeInCount + 1;
  const int direction = out ? -1 : 1;
  float* channels[2] = {left, right};
  for (float* samples : channels) {
    if (samples == nullptr) {
      continue;
    }
    for (int i = 0; i < len; ++i) {
      const double gain = std::min(1.0, (numeratorAtZero + direction * i) / fadeLength);
      samples[i] = static_cast<float>(static_cast<double>(samples[i]) * gain);
    }
  }
}

void Engine::CountFades(int len) {
  if (fadeOutCount > 0) {
    fadeOutCount -= len;
    if (fadeOutCount == 0) {
      // Switching inside the silence: a running crossfade is dropped, factor and flavor change at once.
      xfadeCount = 0;
      if (instances[0]) {
        if (pendingFactor != factor) {
          factor = pendingFactor;
          SetOversampling();
        }
        if (pendingFlavor != flavor) {
          SwitchFlavor(pendingFlavor);
        }
      }
      fadeInCount = fadeLen;
    }
  } else {
    fadeInCount = std::max(0, fadeInCount - len);
  }
}

void Engine::SwitchFlavor(int newFlavor) {
  flavor = newFlavor;
  perform.flavor = std::clamp(newFlavor, 0, kFlavorCount - 1);
  const int pair = newFlavor >= 0 && newFlavor < kFlavorCount ? newFlavor : kFlavorCream;
  for (int channel = 0; channel < 2; ++channel) {
    Flavor& instance = *instances[Index(2 * pair + channel)];
    current[Index(channel)] = &instance;
    instance.cutoff = std::exp2(smoothedCutoffLog2);
    instance.type = std::clamp(smoothedType, 0.0, 1.0);
    for (int id = 0; id < kParamCount; ++id) {
      instance.SetParam(id, params[id]);
    }
    PushFlavorParams(instance);
    instance.SetParam(kParamTwinTypeA, smoothedTwinTypeA);
    instance.SetParam(kParamTwinTypeB, smoothedTwinTypeB);
    instance.controlInterval = std::max(1, controlInterval);
    instance.OnControlIntervalChanged();
    instance.Reset();
  }
}

void Engine::SetOversampling() {
  const double oversampledRate = factor * rate;
  smoothCoefOversampled = OnePoleCoef(0.01, oversampledRate);
  for (Flavor* instance : current) {
    if (instance != nullptr) {
      instance->cutoff = std::exp2(smoothedCutoffLog2);
    }
  }
  for (const std::unique_ptr<Flavor>& instance : instances) {
    instance->rate = oversampledRate;
    instance->OnSampleRateChanged();
    instance->Reset();
    instance->controlInterval = std::max(1, controlInterval);
    instance->OnControlIntervalChanged();
  }
  const double dcCoef = DcBlocker::CoefficientFor(oversampledRate);
  for (std::size_t channel = 0; channel < 2; ++channel) {
    Oversampler& chain = liveOversamplers[channel];
    chain.SetFactor(factor);
    chain.Clear();
    liveDcBlockers[channel].coef = dcCoef;
    liveDcBlockers[channel].ClearState();
    dryDelays[channel].delay = ChainLatency(chain.Factor());
    dryDelays[channel].Clear();
  }
}

} // namespace fe
