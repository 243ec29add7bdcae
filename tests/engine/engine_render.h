#pragma once

// Helpers for tests that drive the whole engine the way the plug-in does and compare renders.

#include "engine/engine.h"
#include "engine/params.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace fe_compare {

inline constexpr double kEngineRate = 48000.0;
inline constexpr int kEngineBlock = 512;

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
  engine->Prepare(kEngineRate, maxBlock);
  SendValues(*engine, values);
  return engine;
}

struct Stereo {
  std::vector<float> left;
  std::vector<float> right;
};

inline Stereo Noise(int frames, std::uint32_t seed, float amplitude = 0.5f) {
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
  return static_cast<int>(std::lround(s * kEngineRate));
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

} // namespace fe_compare
