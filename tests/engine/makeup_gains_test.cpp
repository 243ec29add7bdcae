// The makeup-gain table, measured in lanes with one running sum per drive step, must hold exactly the
// gains of the plain measurement: a sine point by point through a new instance's shaper.

#include "engine/flavor.h"
#include "engine/makeup_gains.h"
#include "engine/params.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace {

TEST(MakeupGains, EqualThePointByPointMeasurementBitForBit) {
  const fe::MakeupGainTable& table = fe::MakeupGains();
  for (int flavor = 0; flavor < fe::kFlavorCount; ++flavor) {
    const auto shaper = fe::MakeFlavor(flavor);
    shaper->SetChannel(0);
    for (int id = 0; id < fe::kParamCount; ++id) {
      shaper->SetParam(id, fe::kParamSpecs[static_cast<std::size_t>(id)].defaultValue);
    }
    for (int step = 0; step < fe::kMakeupSteps; ++step) {
      const double preGain = 1.0 + 31.0 * step / 32.0;
      double sum = 0.0;
      for (int k = 0; k < 1024; ++k) {
        const double y = 2.0 * shaper->Shape(0.125 * preGain * std::sin(2.0 * std::numbers::pi * k / 1024));
        sum += y * y;
      }
      const double rms = std::sqrt(sum / 1024);
      const double gain = rms > 1e-9 ? 0.25 / std::numbers::sqrt2 / rms : 1.0;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(
                    table[static_cast<std::size_t>(flavor)][static_cast<std::size_t>(step)]),
                std::bit_cast<std::uint64_t>(gain))
          << fe::kFlavorNames[static_cast<std::size_t>(flavor)] << " step " << step;
    }
  }
  EXPECT_EQ(&fe::MakeupGains(), &table); // measured once, shared
}

} // namespace
