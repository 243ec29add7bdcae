/*
 * Three stateless helpers: Sine builds a test tone, Rms measures level from a start index, and Db
 * converts an amplitude ratio to decibels.
 */
#pragma once

// Small measuring helpers for engine tests: sines, RMS and decibels.

#include <cmath>
#include <numbers>
#include <vector>

namespace fe_test {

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
  // From at or past the end gives 0 instead of dividing by zero.
  return values.size() > from ? std::sqrt(sum / static_cast<double>(values.size() - from)) : 0.0;
}

inline double Db(double ratio) {
  // Amplitude scale: a ratio of 0.5 gives about -6.02 dB, and 0 gives minus infinity.
  return 20.0 * std::log10(ratio);
}

} // namespace fe_test
