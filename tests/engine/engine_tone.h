#pragma once

// Measures a whole fe::Engine at 48 kHz on steady sines: the gain at one frequency, in dB, relative to the
// input amplitude. Drive, makeup gain and output level are the same for every frequency of one setting, so
// differences between frequencies show the flavor's response through the real oversampled path.

#include "engine/engine.h"
#include "engine_harness.h"
#include "flavor_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace fe_test {

inline constexpr double kEngineRateHz = 48000.0;
// Loud enough that every probe below stays far above the DC blocker's 1e-6 floor per sample, quiet enough
// for the small-signal response.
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
  Render(engine, left, right, kBlock);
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
    // The DC blocker zeroes every output step below 1e-6; a probe whose per-sample change is that small
    // would measure the blocker, not the flavor.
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
