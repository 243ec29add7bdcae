#pragma once

#include "engine/fast_tanh.h"
#include "engine/flavor.h"

namespace fe {

// SCREAM: a resonant two-pole high-pass stage followed by a resonant two-pole low-pass stage, each with a
// one-pole at its input, an asymmetric saturating feedback and a saturating integrator input. In single
// mode CUTOFF, PEAK and TYPE place both stages; in dual mode each stage has its own cutoff and resonance.
class ScreamFilter final : public Flavor {
public:
  void Reset() override;
  double Tick(double x) override { return lowStage.Tick(highStage.Tick(x)); }
  void Update() override;
  void SetParam(int id, double value) override;
  [[nodiscard]] const char* Name() const override { return "SCREAM"; }
  [[nodiscard]] double Shape(double x) override;

private:
  // Feedback nonlinearity input: positive excursions weigh 2.6, negative ones 2.
  static double Asymmetric(double v) { return v >= 0.0 ? 2.6 * v : 2.0 * v; }

  // One stage; Tick solves its feedback loop with the loop gain of the previous sample.
  struct ScreamStage {
    double pre = 0.0;
    double s1 = 0.0;
    double s2 = 0.0;
    double loopGain = 1.0;
    double g = 0.0;
    double gStep = 0.0;
    double k = 0.0;
    double kStep = 0.0;
    bool highPass = false;

    void Init(double cutoffHz, double feedback, double rateHz);
    void Retarget(double cutoffHz, double feedback, double rateHz, int interval);
    double Tick(double x);
  };

  struct StageTargets {
    double highPassHz;
    double highPassFeedback;
    double lowPassHz;
    double lowPassFeedback;
  };
  StageTargets Targets() const;

  bool dual = false;
  double mainCutoff = 1200.0;
  double hpCutoff = 200.0;
  double lpCutoff = 2000.0;
  double hpRes = 0.35;
  double lpRes = 0.35;
  ScreamStage highStage{.highPass = true};
  ScreamStage lowStage;
};

inline double ScreamFilter::Shape(double x) {
  return x >= 0.0 ? FastTanh(2.2 * x) / 2.2 : FastTanh(1.1 * x) / 1.1;
}

inline double ScreamFilter::ScreamStage::Tick(double x) {
  g += gStep;
  const double G = g / (1.0 + g);
  const double m = 1.0 - G;
  k += kStep;
  const double kNow = k;
  const double r = loopGain;

  const double e = (x - pre) * G;
  const double p = pre + e;
  pre = p + e;

  double a1 = s1;
  double a2 = s2;
  if (!highPass) {
    // Estimate of the band signal y1 - y2 that feeds back, from the linearised loop.
    const double est = ((p * G + a1 * m - kNow * r * G * m * a2) / (1.0 - kNow * r * G * m)) * m - a2 * m;
    const double v = 2.5 * FastTanh(0.4 * (FastTanh(Asymmetric(est)) * 0.5 * kNow + p));
    double delta = (v - a1) * G;
    const double y1 = a1 + delta;
    a1 = y1 + delta;
    delta = (y1 - a2) * G;
    const double y2 = a2 + delta;
    a2 = y2 + delta;
    s1 = a1;
    s2 = a2;
    const double d = y1 - y2;
    loopGain = (d > 1e-9 || d < -1e-9) ? FastTanh(Asymmetric(d)) * 0.5 / d : 1.0;
    return y1;
  }

  // The input's high part drives the stage; the second integrator's output is what feeds back.
  const double h = x - p;
  const double est = G * (kNow * r * m * m * a2 + h * m - a1 * m) / (1.0 - kNow * r * m * G) + a2 * m;
  const double v = 2.5 * FastTanh(0.4 * (h + FastTanh(Asymmetric(est)) * 0.5 * kNow));
  double delta = (v - a1) * G;
  const double y1 = a1 + delta;
  a1 = y1 + delta;
  const double out = v - y1;
  delta = (out - a2) * G;
  const double y2 = a2 + delta;
  a2 = y2 + delta;
  s1 = a1;
  s2 = a2;
  loopGain = (y2 > 1e-9 || y2 < -1e-9) ? FastTanh(Asymmetric(y2)) * 0.5 / y2 : 1.0;
  return out;
}

} // namespace fe
