#pragma once

#include "engine/fast_tanh.h"
#include "engine/flavor.h"

#include <array>

#include <numbers>

namespace fe {

// ACID: a four-stage low-pass whose stages also feed back into the stage before them (1.5 x forward,
// -0.5 x backward), solved without delay, saturating at its input and in its resonance loop, then a
// two-pole high-pass that TYPE sweeps from 20 Hz up to the cutoff.
class AcidFilter final : public Flavor {
public:
  void Reset() override;
  double Tick(double x) override;
  void Update() override;
  [[nodiscard]] const char* Name() const override { return "ACID"; }
  [[nodiscard]] double Shape(double x) override;
  [[nodiscard]] bool ClassFlag() const override { return false; }

private:
  double HighPassHz() const;

  std::array<double, 4> stageState{};
  double feedbackGain = 1.0;
  double g = 0.0;
  double gStep = 0.0;
  double k = 0.0;
  double kStep = 0.0;
  double gHigh = 0.0;
  double gHighStep = 0.0;
  std::array<double, 2> highState{};
};

// Positive peaks are flattened harder than negative ones: the asymmetry adds even harmonics.
inline double AcidFilter::Shape(double x) {
  return x >= 0.0 ? FastTanh(1.8 * x) / 1.8 : FastTanh(1.2 * x) / 1.2;
}

inline double AcidFilter::Tick(double x) {
  g += gStep;
  const double G = g / (1.0 + g);
  const double m = 1.0 - G;
  k += kStep;
  const double kNow = k;

  const double X = 2.0 * FastTanh(0.5 * x);

  double s0 = stageState[0];
  double s1 = stageState[1];
  double s2 = stageState[2];
  double s3 = stageState[3];

  // Each stage reads 1.5 x the stage before and -0.5 x the stage after; the chain is solved from the last
  // stage backwards so that every stage output is an affine function of the one before it.
  const double a = -0.5 * G;
  const double b = 1.5 * G;
  const double n1 = 1.0 / (1.0 - a * G);
  const double B1 = b * n1;
  const double H1 = (a * m * s3 + m * s2) * n1;
  const double n2 = 1.0 / (1.0 - a * B1);
  const double B2 = b * n2;
  const double H2 = (a * H1 + m * s1) * n2;
  const double n3 = 1.0 / (1.0 - a * B2);
  const double B3 = b * n3;
  const double H3 = (a * H2 + m * s0) * n3;
  const double C = 2.1 * B1 * G - 1.1 * B1;
  const double D = C * B2 * B3;
  const double V = 2.1 * (H1 * G + m * s3) - 1.1 * H1 + (H3 * B2 + H2) * C;

  // The loop output is o = D*u + V; linearising the feedback saturation with last sample's gain predicts
  // it, and the prediction then goes through the real curve.
  const double kr = kNow * feedbackGain;
  const double U = (X - V * kr) / (1.0 + kr * D);
  const double predicted = U * D + V;
  const double u = X - kNow * FastTanh(1.15 * predicted);

  const double y0 = B3 * u + H3;
  s0 = 2.0 * y0 - s0;
  const double y1 = B2 * y0 + H2;
  s1 = 2.0 * y1 - s1;
  const double y2 = B1 * y1 + H1;
  s2 = 2.0 * y2 - s2;
  const double y3 = G * y2 + m * s3;
  s3 = 2.0 * y3 - s3;
  stageState[0] = s0;
  stageState[1] = s1;
  stageState[2] = s2;
  stageState[3] = s3;

  const double o = 2.1 * y3 - 1.1 * y2;
  feedbackGain = (o > 1e-9 || o < -1e-9) ? FastTanh(1.15 * o) / o : 1.0;

  // Trapezoidal state-variable high-pass with damping sqrt(2) (Butterworth).
  constexpr double kDamping = std::numbers::sqrt2;
  gHigh += gHighStep;
  const double gh = gHigh;
  const double E = 1.0 / ((gh + kDamping) * gh + 1.0);
  const double gE = gh * E;
  const double z1 = highState[0];
  const double z2 = highState[1];
  const double v = y3 - z2;
  const double band = z1 * E + v * gE;
  const double low = gh * gE * v + (z1 * gE + z2);
  highState[0] = 2.0 * band - z1;
  highState[1] = 2.0 * low - z2;
  return y3 - kDamping * band - low;
}

} // namespace fe
