#pragma once

#include <array>

namespace fe {

// Modified Bessel function of the first kind, order 0 (for the Kaiser window).
[[nodiscard]] double BesselI0(double x);

// One 2:1 stage: a 63-tap linear-phase halfband low-pass (Kaiser window, beta 8), run in polyphase form so
// only its 33 non-zero taps are computed. The histories are rings stored twice so that every 63-value
// window is contiguous. A call copies the history and its inputs into straight lines on the stack and
// computes several outputs side by side from them, each summed in the same order as one at a time.
class Halfband {
public:
  static constexpr int kTaps = 63;
  static constexpr int kCentre = 31;

  // Computes the taps (normalised to a DC gain of exactly 1), then clears.
  void Design();
  // Zeroes both histories and positions; taps and decimation phase stay.
  void Clear();
  // Writes 2 * count values to out.
  void Interpolate(const double* in, int count, double* out);
  // Reads count values, writes count / 2 (an odd last input is ignored).
  void Decimate(const double* in, int count, double* out);
  // The filter's output for a 63-value window, oldest first.
  [[nodiscard]] double Dot(const double* window) const;

  // 0 or 1: which input of each pair the decimator's output is aligned to.
  void SetDecimatePhase(int phase) { decimatePhase = phase; }
  [[nodiscard]] int DecimatePhase() const { return decimatePhase; }
  [[nodiscard]] const std::array<double, kTaps>& Coefficients() const { return coeff; }

private:
  // sums[j] = the 32 odd-indexed taps against line[j .. j + 31], summed from the oldest value on.
  void OddTapSums(const double* line, int count, double* sums) const;

  std::array<double, kTaps> coeff{};
  std::array<double, 2 * kTaps> upHistory{};
  std::array<double, 2 * kTaps> downHistory{};
  int upPos = 0;
  int downPos = 0;
  int decimatePhase = 0;
  // Set by Design: the processor has AVX, so OddTapSums may take four lanes at a time.
  bool wide = false;
};

} // namespace fe
