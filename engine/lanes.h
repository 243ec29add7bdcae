#pragma once

// Two doubles in one SSE2 register, one lane per channel. Every operation is the scalar IEEE operation
// applied to each lane, so a lane computes bit for bit what the same expression computes on a double. A
// flavor writes its per-sample maths once as a template over the number type (double or Lanes) and the
// renderer steps the left and right instances of a stereo pair together, halving the instructions and
// the divider's queue without changing a result.
//
// Branches become selects: both arms are computed and each lane keeps its own; code shared with the
// scalar path uses the overloads below, which reduce to a plain conditional on doubles.

#include <emmintrin.h>

#include <cmath>
#include <cstddef>
#include <cstring>

namespace fe {

struct Lanes {
  __m128d v;

  Lanes() = default;
  explicit Lanes(__m128d value) : v(value) {}
  // Constants broadcast to both lanes, so expressions read as they do on doubles.
  Lanes(double both) : v(_mm_set1_pd(both)) {} // NOLINT(google-explicit-constructor)

  [[nodiscard]] static Lanes Of(double left, double right) { return Lanes(_mm_set_pd(right, left)); }
  [[nodiscard]] double Left() const { return _mm_cvtsd_f64(v); }
  [[nodiscard]] double Right() const { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }
};

// The outcome of a comparison: all bits set in a lane where it holds.
struct LaneMask {
  __m128d m;
};

inline Lanes operator+(Lanes a, Lanes b) {
  return Lanes(_mm_add_pd(a.v, b.v));
}
inline Lanes operator-(Lanes a, Lanes b) {
  return Lanes(_mm_sub_pd(a.v, b.v));
}
inline Lanes operator*(Lanes a, Lanes b) {
  return Lanes(_mm_mul_pd(a.v, b.v));
}
inline Lanes operator/(Lanes a, Lanes b) {
  return Lanes(_mm_div_pd(a.v, b.v));
}
// Negation flips the sign bit, as it does on a double (also for zeros and NaN).
inline Lanes operator-(Lanes a) {
  return Lanes(_mm_xor_pd(a.v, _mm_set1_pd(-0.0)));
}
inline Lanes& operator+=(Lanes& a, Lanes b) {
  return a = a + b;
}
inline Lanes& operator-=(Lanes& a, Lanes b) {
  return a = a - b;
}

inline LaneMask operator<(Lanes a, Lanes b) {
  return {_mm_cmplt_pd(a.v, b.v)};
}
inline LaneMask operator>(Lanes a, Lanes b) {
  return {_mm_cmpgt_pd(a.v, b.v)};
}
inline LaneMask operator<=(Lanes a, Lanes b) {
  return {_mm_cmple_pd(a.v, b.v)};
}
inline LaneMask operator>=(Lanes a, Lanes b) {
  return {_mm_cmpge_pd(a.v, b.v)};
}
inline LaneMask operator||(LaneMask a, LaneMask b) {
  return {_mm_or_pd(a.m, b.m)};
}
inline LaneMask operator&&(LaneMask a, LaneMask b) {
  return {_mm_and_pd(a.m, b.m)};
}

// The correctly rounded square root, as std::sqrt gives it on a double.
[[nodiscard]] inline Lanes Sqrt(Lanes a) {
  return Lanes(_mm_sqrt_pd(a.v));
}
[[nodiscard]] inline double Sqrt(double a) {
  return std::sqrt(a);
}

// Whether a comparison holds in at least one lane / in both, for a branch around work that a lane rarely
// needs.
[[nodiscard]] inline bool AnyLane(LaneMask cond) {
  return _mm_movemask_pd(cond.m) != 0;
}
[[nodiscard]] inline bool BothLanes(LaneMask cond) {
  return _mm_movemask_pd(cond.m) == 3;
}

// cond ? whenTrue : whenFalse, lane by lane.
[[nodiscard]] inline Lanes Select(LaneMask cond, Lanes whenTrue, Lanes whenFalse) {
  return Lanes(_mm_or_pd(_mm_and_pd(cond.m, whenTrue.v), _mm_andnot_pd(cond.m, whenFalse.v)));
}
[[nodiscard]] inline double Select(bool cond, double whenTrue, double whenFalse) {
  return cond ? whenTrue : whenFalse;
}

// Select for a condition that nearly always holds in both lanes: then whenTrue passes straight through,
// keeping the select's latency off a loop's critical path.
[[nodiscard]] inline Lanes SelectLikely(LaneMask cond, Lanes whenTrue, Lanes whenFalse) {
  if (BothLanes(cond)) [[likely]] {
    return whenTrue;
  }
  return Select(cond, whenTrue, whenFalse);
}
[[nodiscard]] inline double SelectLikely(bool cond, double whenTrue, double whenFalse) {
  return cond ? whenTrue : whenFalse;
}

// The pair of one field of the left and the right instance, and back.
[[nodiscard]] inline Lanes LoadPair(const double& left, const double& right) {
  return Lanes::Of(left, right);
}
inline void StorePair(Lanes value, double& left, double& right) {
  _mm_storel_pd(&left, value.v);
  _mm_storeh_pd(&right, value.v);
}

// A state struct whose members are all of the number type, for both channels at once: S<Lanes> holds in
// each member the left instance's field in the low lane and the right one's in the high lane. The fields
// are moved one by one (a lane load or store each), never through a whole-struct copy, so no load has to
// wait for two narrower stores to the same bytes.
template <template <class> class S>
[[nodiscard, gnu::always_inline]] inline S<Lanes> LoadPair(const S<double>& left, const S<double>& right) {
  constexpr std::size_t kFields = sizeof(S<double>) / sizeof(double);
  static_assert(sizeof(S<Lanes>) == kFields * sizeof(Lanes), "a state struct holds only the number type");
  const auto* l = reinterpret_cast<const unsigned char*>(&left);
  const auto* r = reinterpret_cast<const unsigned char*>(&right);
  S<Lanes> both;
  auto* b = reinterpret_cast<unsigned char*>(&both);
#pragma GCC unroll 32
  for (std::size_t i = 0; i < kFields; ++i) {
    double lv;
    double rv;
    std::memcpy(&lv, l + i * sizeof(double), sizeof(double));
    std::memcpy(&rv, r + i * sizeof(double), sizeof(double));
    const Lanes value = Lanes::Of(lv, rv);
    std::memcpy(b + i * sizeof(Lanes), &value, sizeof(Lanes));
  }
  return both;
}

template <template <class> class S>
[[gnu::always_inline]] inline void StorePair(const S<Lanes>& both, S<double>& left, S<double>& right) {
  constexpr std::size_t kFields = sizeof(S<double>) / sizeof(double);
  const auto* b = reinterpret_cast<const unsigned char*>(&both);
  auto* l = reinterpret_cast<unsigned char*>(&left);
  auto* r = reinterpret_cast<unsigned char*>(&right);
#pragma GCC unroll 32
  for (std::size_t i = 0; i < kFields; ++i) {
    Lanes value;
    std::memcpy(&value, b + i * sizeof(Lanes), sizeof(Lanes));
    const double lv = value.Left();
    const double rv = value.Right();
    std::memcpy(l + i * sizeof(double), &lv, sizeof(double));
    std::memcpy(r + i * sizeof(double), &rv, sizeof(double));
  }
}

} // namespace fe
