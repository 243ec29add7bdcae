/*
 * Applies the kParamSpecs rows to incoming values. IntegerParam clamps before rounding, so FLAVOR
 * 10.6 clamps to 10 and stays 10 rather than rounding to 11.
 */
#include "engine/params.h"

#include <cmath>

namespace fe {

double ClampParam(ParamId id, double value) {
  const ParamSpec& spec = kParamSpecs[static_cast<unsigned>(id)];
  if (value < spec.min) {
    return spec.min;
  }
  return value < spec.max ? value : spec.max;
}

double RoundHalfAwayFromZero(double value) {
  return std::round(value);
}

int IntegerParam(ParamId id, double value) {
  return static_cast<int>(RoundHalfAwayFromZero(ClampParam(id, value)));
}

} // namespace fe
