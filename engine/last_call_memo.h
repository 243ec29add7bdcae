#pragma once

#include <cmath>
#include <limits>

namespace fe {

// A function of one double that keeps its last argument and result: control ticks take the same settled
// values again and again, and an equal argument gives the equal result without the call.
template <double (*Function)(double)>
class LastCallMemo {
public:
  [[nodiscard]] double operator()(double x) {
    if (!(x == argument)) {
      argument = x;
      value = Function(x);
    }
    return value;
  }

private:
  double argument = std::numeric_limits<double>::quiet_NaN(); // equal to nothing, so the first call computes
  double value = 0.0;
};

// The library functions the memos wrap, as functions of our own: a program may not take the address of
// a standard library function.
namespace memo_functions {
inline double Exp(double x) {
  return std::exp(x);
}
inline double Exp2(double x) {
  return std::exp2(x);
}
inline double Tan(double x) {
  return std::tan(x);
}
} // namespace memo_functions

} // namespace fe
