#pragma once

// Drives one flavor instance the way the block renderer does (Update at every control tick, then Tick
// every sample) and measures what comes out: the gain of a steady sine, what rings after an impulse, RMS
// and decibels, and the analog prototypes the expectations come from. AllFlavorTypes runs a typed test over
// every flavor class.

#include "engine/flavor.h"
#include "engine/flavors/all_flavors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <tuple>
#include <vector>

namespace fe_test {

namespace detail {
template <class... Classes>
::testing::Types<Classes...> TestTypesOf(std::tuple<Classes...>);
} // namespace detail

// Every flavor class, in FlavorId order, for TYPED_TEST_SUITE.
using AllFlavorTypes = decltype(detail::TestTypesOf(fe::FlavorClasses{}));

struct FlavorSetting {
  double cutoffHz;
  double peak;
  double type;
};

// Oversampled rates of a 48 kHz engine.
inline constexpr double kRate2x = 96000.0;
inline constexpr double kRate4x = 192000.0;

// Writes the common members as the engine does at Prepare and resets the instance.
inline void PrepareFlavor(fe::Flavor& flavor, double rateHz, const FlavorSetting& setting,
                          int controlInterval = 8) {
  flavor.rate = rateHz;
  flavor.OnSampleRateChanged();
  flavor.cutoff = setting.cutoffHz;
  flavor.peak = setting.peak;
  flavor.type = setting.type;
  flavor.controlInterval = controlInterval;
  flavor.OnControlIntervalChanged();
  flavor.Reset();
}

// Runs `count` samples of `input(i)` through the flavor; `sink(i, y)` sees every output.
template <class Input, class Sink>
void RunFlavor(fe::Flavor& flavor, long count, Input input, Sink sink) {
  const int interval = std::max(1, flavor.controlInterval);
  for (long i = 0; i < count; ++i) {
    if (i % interval == 0) {
      flavor.Update();
    }
    sink(i, flavor.Tick(input(i)));
  }
}

// Level in dB, against the input amplitude, of the `harmonic`-th multiple of a sine of `frequencyHz` in the
// output (1: the gain at the sine's own frequency), once the filter has settled for 0.25 s; measured by
// correlation over whole periods, so the other harmonics and DC do not count.
inline double ToneGainDb(fe::Flavor& flavor, double frequencyHz, double amplitude = 0.01, int harmonic = 1) {
  const double w = 2.0 * std::numbers::pi * frequencyHz / flavor.rate;
  const long settle = static_cast<long>(0.25 * flavor.rate);
  const double periods = std::max(20.0, std::ceil(0.1 * frequencyHz));
  const long measured = static_cast<long>(std::round(periods * flavor.rate / frequencyHz));
  const double wOut = w * harmonic;
  double inPhase = 0.0;
  double quadrature = 0.0;
  RunFlavor(
      flavor, settle + measured, [&](long i) { return amplitude * std::sin(w * static_cast<double>(i)); },
      [&](long i, double y) {
        if (i >= settle) {
          inPhase += y * std::sin(wOut * static_cast<double>(i));
          quadrature += y * std::cos(wOut * static_cast<double>(i));
        }
      });
  const double outAmplitude = 2.0 * std::hypot(inPhase, quadrature) / static_cast<double>(measured);
  return 20.0 * std::log10(outAmplitude / amplitude + 1e-300);
}

struct Ringing {
  double peakAbs;     // largest |output| in the second half of the run
  double frequencyHz; // from the rising zero crossings of that half
  double overallMaxAbs;
};

// Kicks the flavor with one sample of `kick` and lets it run for `seconds`.
inline Ringing RingAfterImpulse(fe::Flavor& flavor, double kick = 0.1, double seconds = 1.0) {
  const long count = static_cast<long>(seconds * flavor.rate);
  Ringing result{0.0, 0.0, 0.0};
  double previous = 0.0;
  long crossings = 0;
  RunFlavor(
      flavor, count, [&](long i) { return i == 0 ? kick : 0.0; },
      [&](long i, double y) {
        result.overallMaxAbs = std::max(result.overallMaxAbs, std::fabs(y));
        if (i >= count / 2) {
          result.peakAbs = std::max(result.peakAbs, std::fabs(y));
          crossings += (previous < 0.0 && y >= 0.0) ? 1 : 0;
        }
        previous = y;
      });
  result.frequencyHz = static_cast<double>(crossings) / (0.5 * seconds);
  return result;
}

// Analog prototypes mapped through the bilinear transform, as a zero-delay (trapezoidal) filter realises
// them: s = j * tan(pi f / rate) / tan(pi fc / rate). They give the exact small-signal response of a
// linear stage, so the expectations below come from theory, not from a recording.
inline std::complex<double> WarpedS(double frequencyHz, double cutoffHz, double rateHz) {
  return {0.0,
          std::tan(std::numbers::pi * frequencyHz / rateHz) / std::tan(std::numbers::pi * cutoffHz / rateHz)};
}

inline std::complex<double> OnePoleLowPass(double frequencyHz, double cutoffHz, double rateHz) {
  return 1.0 / (1.0 + WarpedS(frequencyHz, cutoffHz, rateHz));
}

inline std::complex<double> OnePoleHighPass(double frequencyHz, double cutoffHz, double rateHz) {
  return 1.0 - OnePoleLowPass(frequencyHz, cutoffHz, rateHz);
}

// Two-pole state-variable outputs with damping D (1/Q): low 1/(s^2 + Ds + 1), band s/(...), high s^2/(...).
struct StateVariableResponse {
  std::complex<double> low;
  std::complex<double> band;
  std::complex<double> high;
};

inline StateVariableResponse StateVariable(double frequencyHz, double cutoffHz, double rateHz,
                                           double damping) {
  const std::complex<double> s = WarpedS(frequencyHz, cutoffHz, rateHz);
  const std::complex<double> denominator = s * s + damping * s + 1.0;
  return {1.0 / denominator, s / denominator, s * s / denominator};
}

inline double ResponseDb(std::complex<double> response) {
  return 20.0 * std::log10(std::abs(response) + 1e-300);
}

// Drives one flavor instance the way the block renderer does: a control tick (Update) at the start of
// every control interval, then one Tick per oversampled sample.
template <class FlavorClass>
class FlavorRig {
public:
  FlavorRig(double rateHz, double cutoffHz, double peakNorm, double typeNorm) {
    flavor.rate = rateHz;
    flavor.cutoff = cutoffHz;
    flavor.peak = peakNorm;
    flavor.type = typeNorm;
  }

  double Step(double x) {
    if (counter == 0) {
      flavor.Update();
    }
    counter = (counter + 1) % flavor.controlInterval;
    return flavor.Tick(x);
  }

  std::vector<double> Run(const std::vector<double>& input) {
    std::vector<double> output;
    output.reserve(input.size());
    for (const double x : input) {
      output.push_back(Step(x));
    }
    return output;
  }

  FlavorClass flavor;

private:
  int counter = 0;
};

// The samples [begin, end) of a signal.
inline std::vector<double> Slice(const std::vector<double>& x, std::size_t begin, std::size_t end) {
  return {x.begin() + static_cast<std::ptrdiff_t>(begin), x.begin() + static_cast<std::ptrdiff_t>(end)};
}

inline std::vector<double> Sine(double frequencyHz, double rateHz, int count, double amplitude) {
  std::vector<double> out(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    out[static_cast<std::size_t>(i)] =
        amplitude * std::sin(2.0 * std::numbers::pi * frequencyHz * i / rateHz);
  }
  return out;
}

// RMS of values[from, end).
template <class Container>
double Rms(const Container& values, std::size_t from = 0) {
  double sum = 0.0;
  for (std::size_t i = from; i < values.size(); ++i) {
    sum += static_cast<double>(values[i]) * static_cast<double>(values[i]);
  }
  return values.size() > from ? std::sqrt(sum / static_cast<double>(values.size() - from)) : 0.0;
}

inline double Db(double ratio) {
  return 20.0 * std::log10(ratio);
}

} // namespace fe_test
