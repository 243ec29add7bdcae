#pragma once

#include "engine/fast_tanh.h"
#include "engine/flavor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>

namespace fe {

// COMB: a delay-line resonator tuned to one period of the cutoff. TYPE sweeps from a positive-feedback
// line (all harmonics) through a negative-feedback line at half the delay (odd harmonics) to a
// six-stage all-pass chain mixed with the input (moving notches). A strike plays one period of noise
// into the lines, which then ring at the tuned pitch.
class CombFilter final : public Flavor {
public:
  static constexpr int kLineLength = 32768;

  CombFilter();

  void Reset() override;
  void Update() override;
  void Strike(double amount) override;
  [[nodiscard]] const char* Name() const override { return "COMB"; }

  double Tick(double x) override {
    allpassG += allpassGStep;
    lineDelay += lineDelayStep;
    feedback += feedbackStep;
    dampG += dampGStep;

    if (burstCount > 0) {
      noiseState = noiseState * 1664525u + 1013904223u;
      --burstCount;
      x += (static_cast<double>(noiseState >> 8) * 0x1p-23 - 1.0) * burstLevel;
    }

    // The lines start empty after Reset; fading the input in over 4 ms avoids a click into them.
    const int fadeLength = static_cast<int>(0.004 * rate);
    if (fadeCount < fadeLength) {
      ++fadeCount;
      x = x * static_cast<double>(fadeCount) / static_cast<double>(fadeLength);
    }

    const double yA = DampLoop(Read(lines->a, lineDelay), dampStateA);
    const double wA = FastTanh(yA) * feedback + x;
    const double yB = DampLoop(Read(lines->b, 0.5 * lineDelay), dampStateB);
    const double wB = x - FastTanh(yB) * feedback;

    const auto writeIndex = static_cast<std::size_t>(linePos);
    lines->a[writeIndex] = static_cast<float>(wA);
    lines->b[writeIndex] = static_cast<float>(wB);
    linePos = (linePos + 1) & kLineMask;

    double v = FastTanh(diffuserOut) * (0.85 * peak) + x;
    for (double& state : allpass) {
      const double a = (v - state) * allpassG;
      const double b = state + a;
      state = b + a;
      v = 2.0 * b - v;
    }
    diffuserOut = v;

    outGain += outGainStep;
    if (type < 0.5) {
      return outGain * ((1.0 - 2.0 * type) * wA + 2.0 * type * wB);
    }
    return (2.0 * type - 1.0) * 0.5 * (diffuserOut + x) + (2.0 - 2.0 * type) * outGain * wB;
  }

private:
  static constexpr int kLineMask = kLineLength - 1;
  using Line = std::array<float, kLineLength>;

  struct alignas(32) DelayLines {
    Line a;
    Line b;
  };

  // Catmull-Rom interpolation between the two samples around the read point, `delay` samples back.
  double Read(const Line& line, double delay) const {
    const double p = static_cast<double>(linePos) - delay;
    const double floorP = std::floor(p);
    const int i = static_cast<int>(floorP);
    const double t = p - floorP;
    const double a = line[static_cast<std::size_t>((i - 1) & kLineMask)];
    const double b = line[static_cast<std::size_t>(i & kLineMask)];
    const double c = line[static_cast<std::size_t>((i + 1) & kLineMask)];
    const double e = line[static_cast<std::size_t>((i + 2) & kLineMask)];
    return ((((b - c) * 1.5 + (e - a) * 0.5) * t + (a - 2.5 * b + 2.0 * c - 0.5 * e)) * t + (c - a) * 0.5) *
               t +
           b;
  }

  // Trapezoidal one-pole low-pass that darkens each pass around the loop.
  double DampLoop(double input, double& state) const {
    const double delta = (input - state) * dampG;
    const double y = state + delta;
    state = y + delta;
    return y;
  }

  void ComputeCoefficients(bool now);

  std::unique_ptr<DelayLines> lines;
  int linePos = 0;
  int burstCount = 0;
  int fadeCount = 0;
  double burstLevel = 0.0;
  double diffuserOut = 0.0;
  double dampStateA = 0.0;
  double dampStateB = 0.0;
  std::array<double, 6> allpass{};
  double lineDelay = 0.0;
  double lineDelayStep = 0.0;
  double feedback = 0.0;
  double feedbackStep = 0.0;
  double dampG = 0.0;
  double dampGStep = 0.0;
  double allpassG = 0.0;
  double allpassGStep = 0.0;
  double outGain = 0.0;
  double outGainStep = 0.0;
  std::uint32_t noiseState = 0x1234567u;
};

} // namespace fe
