#pragma once

// Drives a whole fe::Engine the way the plug-in does (Prepare, then every value but the two momentary
// ones, then Process in calls of a chosen size) so tests can compare renders.

#include "engine/engine.h"
#include "engine/params.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace fe_test {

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
inline std::vector<float> Noise(int frames, std::uint32_t seed, float amplitude) {
  std::vector<float> out(static_cast<std::size_t>(frames));
  for (float& sample : out) {
    seed = seed * 1664525u + 1013904223u;
    sample = amplitude * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
  }
  return out;
}

// Processes the buffers in place in calls of callFrames (right may be empty for mono).
inline void Render(fe::Engine& engine, std::vector<float>& left, std::vector<float>& right, int callFrames) {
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

} // namespace fe_test
