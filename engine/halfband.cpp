#include "engine/halfband.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fe {

double BesselI0(double x) {
  double sum = 1.0;
  double term = 1.0;
  for (int k = 1; k <= 29; ++k) {
    const double ratio = x / (2.0 * k);
    term *= ratio * ratio;
    sum += term;
    if (term < sum * 1e-12) {
      break;
    }
  }
  return sum;
}

void Halfband::Design() {
  constexpr double kBeta = 8.0;
  const double windowNorm = BesselI0(kBeta);
  double sum = 0.0;
  for (int n = -kCentre; n <= kCentre; ++n) {
    const double nPi = n * std::numbers::pi;
    const double ideal = n == 0 ? 0.5 : std::sin(nPi / 2.0) / nPi;
    const double ratio = static_cast<double>(n) / kCentre;
    const double window = BesselI0(kBeta * std::sqrt(std::max(0.0, 1.0 - ratio * ratio))) / windowNorm;
    coeff[static_cast<std::size_t>(n + kCentre)] = window * ideal;
    sum += window * ideal;
  }
  for (double& c : coeff) {
    c /= sum;
  }
  Clear();
}

void Halfband::Clear() {
  upHistory.fill(0.0);
  downHistory.fill(0.0);
  upPos = 0;
  downPos = 0;
}

void Halfband::Interpolate(const double* in, int count, double* out) {
  const double* taps = coeff.data();
  double* history = upHistory.data();
  const double centreTap = coeff[kCentre];
  int pos = upPos;
  for (int i = 0; i < count; ++i) {
    // The factor 2 makes up for the zeros inserted between the inputs.
    const double v = 2.0 * in[i];
    history[pos] = v;
    history[pos + kTaps] = v;
    const double* newest32 = history + pos + 32;
    pos = pos + 1 == kTaps ? 0 : pos + 1;
    double even = 0.0;
    for (int k = 0; k < 32; ++k) {
      even += taps[2 * k] * newest32[k];
    }
    out[2 * i] = even;
    out[2 * i + 1] = centreTap * newest32[16];
  }
  upPos = pos;
}

double Halfband::Dot(const double* window) const {
  const double* taps = coeff.data();
  double sum = 0.0;
  for (int k = 0; k < 32; ++k) {
    sum += taps[2 * k] * window[2 * k];
  }
  return sum + coeff[kCentre] * window[kCentre];
}

void Halfband::Decimate(const double* in, int count, double* out) {
  double* history = downHistory.data();
  int pos = downPos;
  // Pushing x at position p makes history[p + 1 .. p + 63] the window ending with x.
  const auto push = [&](double x) {
    history[pos] = x;
    history[pos + kTaps] = x;
    const double* window = history + pos + 1;
    pos = pos + 1 == kTaps ? 0 : pos + 1;
    return window;
  };
  const int pairs = count / 2;
  if (decimatePhase == 0) {
    for (int m = 0; m < pairs; ++m) {
      out[m] = Dot(push(in[2 * m]));
      push(in[2 * m + 1]);
    }
  } else {
    for (int m = 0; m < pairs; ++m) {
      push(in[2 * m]);
      out[m] = Dot(push(in[2 * m + 1]));
    }
  }
  downPos = pos;
}

} // namespace fe
