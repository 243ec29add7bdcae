#pragma once

#include <cmath>
#include <limits>

namespace fe {

// exp2 that keeps its last argument and result: the control ticks convert the same settled log-frequencies
// to Hz again and again, and an equal argument gives the equal result without the call.
class Exp2Memo {
public:
  [[nodiscard]] double operator()(double x) {
    if (!(x == argument)) {
      argument = x;
      value = std::exp2(x);
    }
    return value;
  }

private:
  double argument = std::numeric_limits<double>::quiet_NaN(); // equal to nothing, so the first call computes
  double value = 0.0;
};

} // namespace fe
