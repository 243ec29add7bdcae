#include "engine/halfband.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <immintrin.h>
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
  __builtin_cpu_init();
  wide = __builtin_cpu_supports("avx") != 0;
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

namespace {

// Two doubles in one SSE register. Each lane runs its own sum in the same order as the scalar form, so
// the results are bit for bit those of one output at a time; the lanes only hide the adder's latency.
using Pair = double __attribute__((vector_size(16)));

Pair LoadPair(const double* p) {
  Pair v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void StorePair(double* p, Pair v) {
  std::memcpy(p, &v, sizeof v);
}

// Inputs taken per pass: the scratch lines live on the stack.
constexpr int kChunk = 64;

// Sixteen outputs at a time in four AVX registers, for processors that have them. AVX adds no fused
// multiply-add, so every lane rounds exactly as the SSE2 and scalar forms do.
__attribute__((target("avx"))) int WideOddTapSums(const double* taps, const double* line, int count,
                                                  double* sums) {
  int j = 0;
  for (; j + 16 <= count; j += 16) {
    __m256d sum0 = _mm256_setzero_pd();
    __m256d sum1 = _mm256_setzero_pd();
    __m256d sum2 = _mm256_setzero_pd();
    __m256d sum3 = _mm256_setzero_pd();
    const double* x = line + j;
    for (int k = 0; k < 32; ++k) {
      const __m256d tap = _mm256_broadcast_sd(taps + 2 * k);
      sum0 = _mm256_add_pd(sum0, _mm256_mul_pd(tap, _mm256_loadu_pd(x + k)));
      sum1 = _mm256_add_pd(sum1, _mm256_mul_pd(tap, _mm256_loadu_pd(x + k + 4)));
      sum2 = _mm256_add_pd(sum2, _mm256_mul_pd(tap, _mm256_loadu_pd(x + k + 8)));
      sum3 = _mm256_add_pd(sum3, _mm256_mul_pd(tap, _mm256_loadu_pd(x + k + 12)));
    }
    _mm256_storeu_pd(sums + j, sum0);
    _mm256_storeu_pd(sums + j + 4, sum1);
    _mm256_storeu_pd(sums + j + 8, sum2);
    _mm256_storeu_pd(sums + j + 12, sum3);
  }
  return j;
}

} // namespace

void Halfband::OddTapSums(const double* line, int count, double* sums) const {
  const double* taps = coeff.data();
  int j = wide ? WideOddTapSums(taps, line, count, sums) : 0;
  for (; j + 8 <= count; j += 8) {
    Pair sum0{};
    Pair sum1{};
    Pair sum2{};
    Pair sum3{};
    const double* x = line + j;
    for (int k = 0; k < 32; ++k) {
      const Pair tap{taps[2 * k], taps[2 * k]};
      sum0 += tap * LoadPair(x + k);
      sum1 += tap * LoadPair(x + k + 2);
      sum2 += tap * LoadPair(x + k + 4);
      sum3 += tap * LoadPair(x + k + 6);
    }
    StorePair(sums + j, sum0);
    StorePair(sums + j + 2, sum1);
    StorePair(sums + j + 4, sum2);
    StorePair(sums + j + 6, sum3);
  }
  for (; j < count; ++j) {
    double sum = 0.0;
    for (int k = 0; k < 32; ++k) {
      sum += taps[2 * k] * line[j + k];
    }
    sums[j] = sum;
  }
}

void Halfband::Interpolate(const double* in, int count, double* out) {
  const double centreTap = coeff[kCentre];
  double* history = upHistory.data();
  int pos = upPos;
  // line: the 31 previous inputs, oldest first, then this pass's inputs; the output of input j reads
  // line[j .. j + 31].
  double line[31 + kChunk];
  double sums[kChunk];
  for (int done = 0; done < count;) {
    const int pass = std::min(kChunk, count - done);
    std::copy(history + pos + 32, history + pos + 63, line);
    for (int i = 0; i < pass; ++i) {
      // The factor 2 makes up for the zeros inserted between the inputs.
      const double v = 2.0 * in[done + i];
      line[31 + i] = v;
      history[pos] = v;
      history[pos + kTaps] = v;
      pos = pos + 1 == kTaps ? 0 : pos + 1;
    }
    OddTapSums(line, pass, sums);
    double* pairOut = out + 2 * done;
    for (int i = 0; i < pass; ++i) {
      pairOut[2 * i] = sums[i];
      pairOut[2 * i + 1] = centreTap * line[i + 16];
    }
    done += pass;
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
  const double centreTap = coeff[kCentre];
  double* history = downHistory.data();
  int pos = downPos;
  // The 62 previous inputs and this pass's inputs, split by parity: evens[j] and odds[j] are inputs 2j and
  // 2j + 1 of that sequence. Every window of a decimated output then reads its 32 odd taps from one of them
  // contiguously and its centre tap from the other.
  double evens[31 + kChunk];
  double odds[31 + kChunk];
  double sums[kChunk];
  const int pairs = count / 2;
  for (int done = 0; done < pairs;) {
    const int pass = std::min(kChunk, pairs - done);
    for (int j = 0; j < 31; ++j) {
      evens[j] = history[pos + 1 + 2 * j];
      odds[j] = history[pos + 2 + 2 * j];
    }
    const double* pairIn = in + 2 * done;
    for (int m = 0; m < pass; ++m) {
      for (int half = 0; half < 2; ++half) {
        const double x = pairIn[2 * m + half];
        history[pos] = x;
        history[pos + kTaps] = x;
        pos = pos + 1 == kTaps ? 0 : pos + 1;
      }
      evens[31 + m] = pairIn[2 * m];
      odds[31 + m] = pairIn[2 * m + 1];
    }
    // Phase 0 aligns output m to input 2m (its window starts at evens[m]), phase 1 to input 2m + 1.
    const bool alignedToFirst = decimatePhase == 0;
    OddTapSums(alignedToFirst ? evens : odds, pass, sums);
    const double* centre = alignedToFirst ? odds + 15 : evens + 16;
    for (int m = 0; m < pass; ++m) {
      out[done + m] = sums[m] + centreTap * centre[m];
    }
    done += pass;
  }
  downPos = pos;
}

} // namespace fe
