/*
 * Exercises IParam's value rules: list parameters snap to an index and clamp, continuous ones map
 * between normalized 0..1 and plain values along a linear or exponential shape, and switches split
 * at one half. Display text and parsing follow each kind's step and unit, and non-finite input is
 * rejected or has no effect.
 */
#include "framework/core/iparam.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

using iplug::IParam;

struct ConstrainCase {
  const char* what;
  double in;
  double out;
};

TEST(IParam, ListRoundsHalvesAwayThenClamps) {
  IParam list;
  list.InitList("L", 0, {"a", "b", "c", "d", "e"});
  // Five items give the range 0..4: 1.5 rounds up to 2, 4.6 rounds to 5 and clamps to 4, -0.6
  // clamps to 0, and NaN ends at 0.
  const ConstrainCase cases[] = {
      {"below half", 1.4, 1},      {"half", 1.5, 2},      {"above max", 7.2, 4},
      {"rounds past max", 4.6, 4}, {"negative", -0.6, 0}, {"nan", std::nan(""), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(list.Constrain(c.in), c.out) << c.what;
  }
}

TEST(IParam, ConversionsPerShapeAndKind) {
  IParam linear;
  linear.InitContinuous("OUT", 0, -24, 12, 0.1, "dB", IParam::ShapeLinear());
  IParam exp;
  exp.InitContinuous("F", 1200, 20, 20000, 0.01, "Hz", IParam::ShapeExp());
  IParam toggle;
  toggle.InitSwitch("S", true);

  struct Case {
    const IParam* param;
    double normalized;
    double plain;
  };
  // The exponential cases fit plain = 20 * 1000^n, so 0.5 gives 20 * sqrt(1000), about 632.5. The
  // linear 36 dB span puts 0.5 at -24 + 18 = -6.
  const Case cases[] = {
      {&linear, 0.0, -24},
      {&linear, 0.5, -6},
      {&linear, 1.0, 12},
      {&exp, 0.0, 20},
      {&exp, 0.5, 20 * std::sqrt(1000.0)},
      {&exp, 1.0, 20000},
      {&toggle, 0.49, 0},
      {&toggle, 0.5, 1},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(c.param->FromNormalized(c.normalized), c.plain, 1e-9 * std::fabs(c.plain) + 1e-12)
        << c.param->GetName() << " n=" << c.normalized;
  }
  // 1200/20 = 60 and 20000/20 = 1000, so the normalized position is log 60 / log 1000, about
  // 0.593.
  EXPECT_NEAR(exp.ToNormalized(1200), std::log(60.0) / std::log(1000.0), 1e-12);
  EXPECT_EQ(exp.FromNormalized(-3), 20);
  EXPECT_EQ(exp.FromNormalized(7), 20000);
  EXPECT_EQ(linear.ToNormalized(100), 1.0);
  EXPECT_EQ(exp.GetDefaultNormalized(), exp.ToNormalized(1200));
}

TEST(IParam, DisplayAndParseTexts) {
  IParam list;
  list.InitList("FLAVOR", 0, {"CREAM", "ACID"});
  IParam toggle;
  toggle.InitSwitch("PING", false);
  IParam hz;
  hz.InitContinuous("CUTOFF", 1200, 20, 20000, 0.01, "Hz", IParam::ShapeExp());
  IParam db;
  db.InitContinuous("OUTPUT", 0, -24, 12, 0.1, "dB");
  IParam fine;
  fine.InitContinuous("PEAK", 0.35, 0, 1, 0.001);

  struct Case {
    const IParam* param;
    double value;
    const char* text;
  };
  // The number of decimals follows the step: 0.01 shows two places, 0.1 one and 0.001 three. The
  // tie -3.25 shows as -3.2, not -3.3.
  const Case display[] = {
      {&list, 1, "ACID"},   {&toggle, 0, "off"}, {&toggle, 1, "on"},     {&hz, 1200, "1200.00"},
      {&db, -3.25, "-3.2"}, {&db, 2, "2.0"},     {&fine, 0.35, "0.350"},
  };
  for (const auto& c : display) {
    EXPECT_EQ(c.param->DisplayTextFor(c.value), c.text) << c.param->GetName();
  }

  // Parsing ignores case in list and switch names, skips leading space and a trailing unit, and
  // clamps, so 1e6 Hz becomes 20000 and +2 becomes 1.
  const Case parse[] = {
      {&list, 1, "acid"},  {&toggle, 1, "ON"},    {&toggle, 0, "0"}, {&hz, 440, " 440 Hz"},
      {&hz, 20000, "1e6"}, {&db, -6.5, "-6.5dB"}, {&fine, 1, "+2"},
  };
  for (const auto& c : parse) {
    const auto parsed = c.param->ParseText(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_DOUBLE_EQ(*parsed, c.value) << c.text;
  }
  for (const char* bad : {"", "Hz", "nan", "inf", "CHIP"}) {
    EXPECT_FALSE(hz.ParseText(bad).has_value()) << bad;
    EXPECT_FALSE(list.ParseText(bad).has_value()) << bad;
  }
}

TEST(IParam, NonFiniteValuesChangeNothing) {
  IParam p;
  p.InitContinuous("P", 0.25, 0, 1, 0.001);
  p.Set(std::numeric_limits<double>::quiet_NaN());
  p.SetNormalized(std::numeric_limits<double>::infinity());
  EXPECT_EQ(p.Value(), 0.25);
  p.Set(3);
  EXPECT_EQ(p.Value(), 1);
}

} // namespace
