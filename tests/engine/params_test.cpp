/*
 * Checks the parameter table and its helpers. Each spec row must be ordered, with a default that
 * survives ClampParam unchanged. ClampParam bounds values to the row's range: infinities go to the
 * nearer end, and in the cases below NaN goes to the top. RoundHalfAwayFromZero and IntegerParam
 * (clamp, then round) turn a continuous value into an enum. The smoothed-parameter list, its slot
 * constants and the per-flavor oversampling minimum are pinned to exact values.
 */
#include "engine/params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(ParamTable, EveryRowIsOrderedAndItsDefaultLiesInside) {
  // The id is an int because ClampParam takes one, while the table is indexed unsigned.
  for (int id = 0; id < fe::kParamCount; ++id) {
    const fe::ParamSpec& spec = fe::kParamSpecs[static_cast<unsigned>(id)];
    SCOPED_TRACE(spec.name);
    EXPECT_LT(spec.min, spec.max);
    EXPECT_GE(spec.defaultValue, spec.min);
    EXPECT_LE(spec.defaultValue, spec.max);
    // A default must be a fixed point of clamping, or a fresh engine would start from a different
    // value than the table says.
    EXPECT_EQ(fe::ClampParam(id, spec.defaultValue), spec.defaultValue);
  }
}

TEST(ParamTable, ClampCases) {
  struct Case {
    fe::ParamId id;
    double in;
    double out;
  };
  // Output 20 → 12 and -30 → -24 show that range's ends. Flavor 10.7 → 10.0 shows clamping does
  // not round. NaN lands on the top for both Peak (1) and Output (12).
  const Case cases[] = {
      {fe::kParamCutoff, 5, 20},       {fe::kParamCutoff, 20000.5, 20000}, {fe::kParamCutoff, 440, 440},
      {fe::kParamOutput, 20, 12},      {fe::kParamOutput, -30, -24},       {fe::kParamMove, -1, -1},
      {fe::kParamGateTail, 0.1, 0.25}, {fe::kParamFlavor, 10.7, 10.0},     {fe::kParamPeak, kInf, 1},
      {fe::kParamPeak, -kInf, 0},      {fe::kParamPeak, kNaN, 1},          {fe::kParamOutput, kNaN, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << fe::kParamSpecs[static_cast<unsigned>(c.id)].name << " " << c.in);
    EXPECT_EQ(fe::ClampParam(c.id, c.in), c.out);
  }
}

TEST(ParamTable, RoundingTakesHalvesAwayFromZero) {
  struct Case {
    double in;
    double out;
  };
  // 0.49999 → 0 and 2.4999 → 2 show that only exact halves move away from zero.
  const Case cases[] = {{2.5, 3}, {-2.5, -3}, {0.5, 1}, {-0.5, -1}, {0.49999, 0}, {1.5, 2}, {2.4999, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(fe::RoundHalfAwayFromZero(c.in), c.out) << c.in;
  }
}

TEST(ParamTable, IntegerParametersClampThenRound) {
  struct Case {
    fe::ParamId id;
    double in;
    int out;
  };
  // Flavor 10.7 first clamps to 10 (kFlavorChip), while 9.49 rounds down to kFlavorWah. Source 7
  // clamps to the top and 1.5 rounds up, and both end on kSourcePlay.
  const Case cases[] = {
      {fe::kParamFlavor, 10.7, fe::kFlavorChip}, {fe::kParamFlavor, 2.5, fe::kFlavorScream},
      {fe::kParamFlavor, -1, fe::kFlavorCream},  {fe::kParamFlavor, 9.49, fe::kFlavorWah},
      {fe::kParamSource, 1.5, fe::kSourcePlay},  {fe::kParamSource, 0.49, fe::kSourceFollow},
      {fe::kParamSource, 7, fe::kSourcePlay},    {fe::kParamFlavor, kNaN, fe::kFlavorChip},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fe::IntegerParam(c.id, c.in), c.out) << c.id << " " << c.in;
  }
}

TEST(ParamTable, SmoothedIdsAndOversamplingMinimums) {
  // Id 30 sits between 20 and 23, so slot order is not id order; slot constants must follow this
  // list.
  const fe::ParamId expected[] = {2, 14, 15, 16, 17, 20, 30, 23, 24, 25, 26, 27, 31};
  ASSERT_EQ(fe::kSmoothedParamIds.size(), std::size(expected));
  int frequencies = 0;
  for (std::size_t slot = 0; slot < fe::kSmoothedParamIds.size(); ++slot) {
    EXPECT_EQ(fe::kSmoothedParamIds[slot], expected[slot]) << slot;
    frequencies += fe::IsSmoothedFrequency(fe::kSmoothedParamIds[slot]) ? 1 : 0;
  }
  // Exactly four of the thirteen smoothed ids are frequencies.
  EXPECT_EQ(frequencies, 4);
  EXPECT_EQ(fe::kSmoothedParamIds[fe::kSlotScreamLpCutoff], fe::kParamScreamLpCutoff);
  EXPECT_EQ(fe::kSmoothedParamIds[fe::kSlotTwinResB], fe::kParamTwinResB);
  // Flavors outside the table, -2 and 12, still get the minimum of 2; only chaos asks for 4.
  for (int flavor = -2; flavor <= 12; ++flavor) {
    EXPECT_EQ(fe::MinOversamplingFor(flavor), flavor == fe::kFlavorChaos ? 4 : 2) << flavor;
  }
}

} // namespace
