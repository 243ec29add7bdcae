#pragma once

// Drives a whole fe::Engine the way the plug-in does (Prepare, then every value but the two momentary
// ones, then Process in calls of a chosen size) so tests can compare renders, and measures it on steady
// sines: the gain at one frequency, in dB, relative to the input amplitude, beside what the flavor class
// gives on its own.

#include "engine/dc_blocker.h"
#include "engine/engine.h"
#include "engine/params.h"
#include "tests/engine/support/flavor_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

namespace fe_test {

inline constexpr double kEngineRateHz = 48000.0;
inline constexpr int kEngineBlock = 512;

using ParamList = std::vector<std::pair<fe::ParamId, double>>;

// Prepare, then all defaults (but PING and PERF STRIKE), then the listed values in order, then a Reset so
// the smoothing starts at the targets.
inline void PrepareWith(fe::Engine& engine, double rateHz, int maxBlock, const ParamList& values) {
  engine.Prepare(rateHz, maxBlock);
  for (int id = 0; id < fe::kParamCount; ++id) {
    if (id != fe::kParamPing && id != fe::kParamPerfStrike) {
      engine.SetParam(id, fe::kParamSpecs[static_cast<std::size_t>(id)].defaultValue);
    }
  }
  for (const auto& [id, value] : values) {
    engine.SetParam(id, value);
  }
  engine.Reset();
}

// A deterministic noise burst in [-amplitude, amplitude).
inline std::vector<float> MonoNoise(int frames, std::uint32_t seed, float amplitude) {
  std::vector<float> out(static_cast<std::size_t>(frames));
  for (float& sample : out) {
    seed = seed * 1664525u + 1013904223u;
    sample = amplitude * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
  }
  return out;
}

// Processes the buffers in place in calls of callFrames (right may be empty for mono).
inline void RenderInPlace(fe::Engine& engine, std::vector<float>& left, std::vector<float>& right,
                          int callFrames) {
  const int frames = static_cast<int>(left.size());
  for (int pos = 0; pos < frames; pos += callFrames) {
    const int n = std::min(callFrames, frames - pos);
    engine.Process(left.data() + pos, right.empty() ? nullptr : right.data() + pos, n, nullptr);
  }
}

inline float MaxAbsDifference(const std::vector<float>& a, const std::vector<float>& b,
                              std::size_t from = 0) {
  float worst = 0.0f;
  for (std::size_t i = from; i < std::min(a.size(), b.size()); ++i) {
    worst = std::max(worst, std::abs(a[i] - b[i]));
  }
  return worst;
}

using ParamValues = std::array<double, fe::kParamCount>;

inline ParamValues DefaultValues() {
  ParamValues values{};
  for (std::size_t id = 0; id < values.size(); ++id) {
    values[id] = fe::kParamSpecs[id].defaultValue;
  }
  return values;
}

// Every value but the momentary PING and PERF STRIKE, as the plug-in sends them each block.
inline void SendValues(fe::Engine& engine, const ParamValues& values, int lastId = fe::kParamCount - 1) {
  for (int id = 0; id <= lastId; ++id) {
    if (id != fe::kParamPing && id != fe::kParamPerfStrike) {
      engine.SetParam(id, values[static_cast<std::size_t>(id)]);
    }
  }
}

// CUTOFF is set before Prepare too, so the smoothed cutoff starts at its target instead of gliding to it.
inline std::unique_ptr<fe::Engine> PreparedEngine(const ParamValues& values, int maxBlock = kEngineBlock) {
  auto engine = std::make_unique<fe::Engine>();
  engine->SetParam(fe::kParamCutoff, values[fe::kParamCutoff]);
  engine->Prepare(kEngineRateHz, maxBlock);
  SendValues(*engine, values);
  return engine;
}

struct Stereo {
  std::vector<float> left;
  std::vector<float> right;
};

inline Stereo StereoNoise(int frames, std::uint32_t seed, float amplitude = 0.5f) {
  Stereo out{std::vector<float>(static_cast<std::size_t>(frames)),
             std::vector<float>(static_cast<std::size_t>(frames))};
  for (std::size_t i = 0; i < out.left.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    out.left[i] = amplitude * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
    seed = seed * 1664525u + 1013904223u;
    out.right[i] = amplitude * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
  }
  return out;
}

// Called before each call with the frame at which the call starts.
using BeforeCall = std::function<void(fe::Engine&, int frame)>;

// Renders input in calls of `block` frames (a mono render leaves `right` empty).
inline Stereo Render(fe::Engine& engine, const Stereo& input, const BeforeCall& beforeCall = {},
                     const std::vector<float>* cutoffOffsets = nullptr, bool stereo = true,
                     int block = kEngineBlock) {
  Stereo out = input;
  if (!stereo) {
    out.right.clear();
  }
  const int frames = static_cast<int>(input.left.size());
  for (int pos = 0; pos < frames; pos += block) {
    const int count = std::min(block, frames - pos);
    if (beforeCall) {
      beforeCall(engine, pos);
    }
    engine.Process(out.left.data() + pos, stereo ? out.right.data() + pos : nullptr, count,
                   cutoffOffsets != nullptr ? cutoffOffsets->data() + pos : nullptr);
  }
  return out;
}

inline int Seconds(double s) {
  return static_cast<int>(std::lround(s * kEngineRateHz));
}

// Largest difference of two renders over the frames [from, to), both channels.
inline double MaxDifference(const Stereo& a, const Stereo& b, int from, int to) {
  double worst = 0.0;
  for (int i = from; i < to; ++i) {
    const auto k = static_cast<std::size_t>(i);
    worst = std::max(worst, static_cast<double>(std::fabs(a.left[k] - b.left[k])));
    if (!a.right.empty() && !b.right.empty()) {
      worst = std::max(worst, static_cast<double>(std::fabs(a.right[k] - b.right[k])));
    }
  }
  return worst;
}

inline double MaxDifference(const Stereo& a, const Stereo& b) {
  return MaxDifference(a, b, 0, static_cast<int>(a.left.size()));
}

// Loud enough that every probe below stays far above the DC blocker's flush level
// (fe::DcBlocker::kFlushBelow), quiet enough for the small-signal response.
inline constexpr double kEngineProbeAmplitude = 0.05;

struct EngineTone {
  double gainDb;
  int factor; // the oversampling factor the engine ran at
};

// Prepare at 48 kHz with DRIVE 0 (a clean small-signal path) and then `values`; a mono sine; the gain once
// 0.3 s have settled.
inline EngineTone EngineToneGainDb(const ParamList& values, double frequencyHz, double amplitude) {
  constexpr int kBlock = 512;
  fe::Engine engine;
  ParamList withDrive{{fe::kParamDrive, 0.0}};
  withDrive.insert(withDrive.end(), values.begin(), values.end());
  PrepareWith(engine, kEngineRateHz, kBlock, withDrive);
  const int settle = static_cast<int>(0.3 * kEngineRateHz);
  const double periods = std::max(20.0, std::ceil(0.1 * frequencyHz));
  const int measured = static_cast<int>(std::round(periods * kEngineRateHz / frequencyHz));
  const double w = 2.0 * std::numbers::pi * frequencyHz / kEngineRateHz;
  std::vector<float> left(static_cast<std::size_t>(settle + measured));
  for (std::size_t i = 0; i < left.size(); ++i) {
    left[i] = static_cast<float>(amplitude * std::sin(w * static_cast<double>(i)));
  }
  std::vector<float> right;
  RenderInPlace(engine, left, right, kBlock);
  double inPhase = 0.0;
  double quadrature = 0.0;
  for (std::size_t i = static_cast<std::size_t>(settle); i < left.size(); ++i) {
    inPhase += static_cast<double>(left[i]) * std::sin(w * static_cast<double>(i));
    quadrature += static_cast<double>(left[i]) * std::cos(w * static_cast<double>(i));
  }
  const double outAmplitude = 2.0 * std::hypot(inPhase, quadrature) / static_cast<double>(measured);
  return {20.0 * std::log10(outAmplitude / amplitude + 1e-300), engine.OversamplingFactor()};
}

// The same setting applied straight to a new instance of `flavorIndex` the way the engine hands it over
// (CUTOFF both as the cutoff and as a parameter, PEAK and TYPE as members, every other id as a parameter),
// at `rateHz`; the gain of a sine of `amplitude`.
inline double ClassToneGainDb(int flavorIndex, const ParamList& values, double rateHz, double frequencyHz,
                              double amplitude) {
  const std::unique_ptr<fe::Flavor> flavor = fe::MakeFlavor(flavorIndex);
  FlavorSetting setting{fe::kParamSpecs[fe::kParamCutoff].defaultValue,
                        fe::kParamSpecs[fe::kParamPeak].defaultValue,
                        fe::kParamSpecs[fe::kParamType].defaultValue};
  for (const auto& [id, value] : values) {
    if (id == fe::kParamPeak) {
      setting.peak = value;
    } else if (id == fe::kParamType) {
      setting.type = value;
    } else {
      if (id == fe::kParamCutoff) {
        setting.cutoffHz = value;
      }
      flavor->SetParam(id, value);
    }
  }
  PrepareFlavor(*flavor, rateHz, setting);
  return ToneGainDb(*flavor, frequencyHz, amplitude);
}

// Through the engine, the gain at each frequency against the gain at the first one must match what the
// flavor class gives on its own at the engine's oversampled rate: the engine routes the setting to the
// right class, and its oversampling, smoothing and DC blocking leave the shape alone.
inline void ExpectEngineMatchesClass(int flavorIndex, const ParamList& values,
                                     const std::vector<double>& frequenciesHz, double toleranceDb) {
  ParamList withFlavor{{fe::kParamFlavor, flavorIndex}};
  withFlavor.insert(withFlavor.end(), values.begin(), values.end());
  constexpr double kAmplitude = kEngineProbeAmplitude;
  const EngineTone reference = EngineToneGainDb(withFlavor, frequenciesHz.front(), kAmplitude);
  const double rateHz = kEngineRateHz * reference.factor;
  const double classReference =
      ClassToneGainDb(flavorIndex, values, rateHz, frequenciesHz.front(), kAmplitude);
  for (std::size_t i = 1; i < frequenciesHz.size(); ++i) {
    const double frequencyHz = frequenciesHz[i];
    const double classGain = ClassToneGainDb(flavorIndex, values, rateHz, frequencyHz, kAmplitude);
    // The DC blocker sets every output below fe::DcBlocker::kFlushBelow (1e-10) to zero, and a sine
    // passes that close to zero at its crossings by about its per-sample change; a probe whose change came
    // near the floor would measure the blocker, not the flavor. 1e-5 leaves five decades of room.
    const double outputStep =
        kAmplitude * std::pow(10.0, classGain / 20.0) * 2.0 * std::numbers::pi * frequencyHz / rateHz;
    ASSERT_GT(outputStep, 1e-5) << "probe too quiet: flavor " << flavorIndex << " at " << frequencyHz
                                << " Hz";
    const double engineShape =
        EngineToneGainDb(withFlavor, frequencyHz, kAmplitude).gainDb - reference.gainDb;
    EXPECT_NEAR(engineShape, classGain - classReference, toleranceDb)
        << "flavor " << flavorIndex << " at " << frequencyHz << " Hz";
  }
}

} // namespace fe_test
