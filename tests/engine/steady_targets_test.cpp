// CREAM, SAND, SCREAM, CHAOS, COMB, TWIN, WAH, LIQUID and GATE keep the coefficient targets (or the library
// results they come from) of their last control tick and reuse them while their inputs stay put; any one of
// those changing must be heard exactly as a fresh instance hears it.

#include "engine/flavors/chaos_filter.h"
#include "engine/flavors/comb_filter.h"
#include "engine/flavors/cream_filter.h"
#include "engine/flavors/gate_filter.h"
#include "engine/flavors/liquid_filter.h"
#include "engine/flavors/sand_filter.h"
#include "engine/flavors/scream_filter.h"
#include "engine/flavors/twin_filter.h"
#include "engine/flavors/wah_filter.h"
#include "tests/engine/support/flavor_harness.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

template <class F>
class SteadyTargets : public ::testing::Test {};

using RememberingClasses =
    ::testing::Types<fe::CreamFilter, fe::SandFilter, fe::ScreamFilter, fe::ChaosFilter, fe::CombFilter,
                     fe::TwinFilter, fe::WahFilter, fe::LiquidFilter, fe::GateFilter>;
TYPED_TEST_SUITE(SteadyTargets, RememberingClasses);

std::vector<std::uint64_t> RenderBits(fe::Flavor& flavor, long count) {
  std::vector<std::uint64_t> bits;
  fe_test::RunFlavor(
      flavor, count, [](long i) { return 0.6 * std::sin(0.013 * static_cast<double>(i * i % 9973)); },
      [&](long, double y) { bits.push_back(std::bit_cast<std::uint64_t>(y)); });
  return bits;
}

TYPED_TEST(SteadyTargets, AReusedInstanceHearsEachChangeOfCutoffPeakTypeOrRate) {
  using F = TypeParam;
  struct Change {
    const char* what;
    double rateHz;
    fe_test::FlavorSetting setting;
  };
  constexpr double kBaseRateHz = fe_test::kRate2x;
  const fe_test::FlavorSetting base{500.0, 0.3, 0.2};
  for (const Change& change :
       {Change{"cutoff", kBaseRateHz, {2000.0, 0.3, 0.2}}, Change{"peak", kBaseRateHz, {500.0, 0.9, 0.2}},
        Change{"rate", fe_test::kRate4x, {500.0, 0.3, 0.2}},
        Change{"type", kBaseRateHz, {500.0, 0.3, 0.7}}}) {
    SCOPED_TRACE(change.what);
    F reused;
    fe_test::PrepareFlavor(reused, kBaseRateHz, base);
    RenderBits(reused, 3000);
    fe_test::PrepareFlavor(reused, change.rateHz, change.setting);

    F fresh;
    fe_test::PrepareFlavor(fresh, change.rateHz, change.setting);
    EXPECT_EQ(RenderBits(reused, 3000), RenderBits(fresh, 3000));
  }
}

} // namespace
