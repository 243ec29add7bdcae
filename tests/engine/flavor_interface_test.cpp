#include "engine/fast_tanh.h"
#include "engine/flavor.h"
#include "engine/flavors/all_flavors.h"
#include "engine/pair_as.h"
#include "engine/params.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <typeinfo>
#include <utility>

namespace {

// The class at `index` of fe::FlavorClasses, or CREAM's for a number outside 0..10.
template <std::size_t... I>
bool BuildsClassOfList(const fe::Flavor& made, int index, std::index_sequence<I...>) {
  const int id = index >= 0 && index < fe::kFlavorCount ? index : fe::kFlavorCream;
  return ((static_cast<int>(I) == id &&
           dynamic_cast<const std::tuple_element_t<I, fe::FlavorClasses>*>(&made) != nullptr) ||
          ...);
}

// The list's own check must see a swap: CREAM and ACID exchanged would each make the other's sound.
static_assert(fe::ClassesAtTheirIds<std::tuple<fe::CreamFilter, fe::AcidFilter, fe::SandFilter>>());
static_assert(!fe::ClassesAtTheirIds<std::tuple<fe::AcidFilter, fe::CreamFilter, fe::SandFilter>>());
static_assert(!fe::ClassesAtTheirIds<std::tuple<fe::CreamFilter, fe::SandFilter, fe::AcidFilter>>());

TEST(MakeFlavor, EachNumberBuildsItsFlavorAndOthersBuildCream) {
  for (int index = -1; index <= fe::kFlavorCount; ++index) {
    const std::unique_ptr<fe::Flavor> flavor = fe::MakeFlavor(index);
    ASSERT_NE(flavor, nullptr);
    const bool inRange = index >= 0 && index < fe::kFlavorCount;
    EXPECT_TRUE(BuildsClassOfList(*flavor, index, std::make_index_sequence<fe::kFlavorCount>{}))
        << index << " (" << (inRange ? fe::kFlavorNames[static_cast<unsigned>(index)] : "CREAM") << ")";
    EXPECT_EQ(flavor->rate, 96000);
    EXPECT_EQ(flavor->controlInterval, 8);
    EXPECT_EQ(flavor->cutoff, 1000);
  }
}

TEST(FastTanh, KnownValuesLimitsAndSymmetry) {
  struct Case {
    double x;
    double y;
    double tolerance;
  };
  const Case cases[] = {
      {0, 0, 0}, {5, 1, 0}, {-5, -1, 0}, {1, 0.7615941559574, 1e-12}, {4.97, 0.99999938, 1e-8}, {100, 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(fe::FastTanh(c.x), c.y, c.tolerance) << c.x;
  }
  for (double x = -6; x <= 6; x += 0.01) {
    EXPECT_EQ(fe::FastTanh(-x), -fe::FastTanh(x)) << x;
    EXPECT_LE(std::fabs(fe::FastTanh(x)), 1.0) << x;
    if (std::fabs(x) <= 1.5) {
      EXPECT_NEAR(fe::FastTanh(x), std::tanh(x), 1e-6) << x;
    }
  }
}

TEST(RampIncrement, ReachesTheTargetInOneControlInterval) {
  struct Case {
    int interval;
    double steps;
  };
  for (const Case c : {Case{8, 8}, Case{2, 2}, Case{0, 1}, Case{-3, 1}}) {
    const double step = fe::RampIncrement(5.0, 1.0, c.interval);
    EXPECT_DOUBLE_EQ(1.0 + step * c.steps, 5.0) << c.interval;
  }
}

// Control ticks hand a class only the smoothed parameters it lists, so every other one must leave it
// untouched: an instance that is also handed the unlisted ones, with moving values, sounds bit for bit the
// same as one that is not.
template <class F>
void ExpectParametersLeftOutChangeNothing() {
  SCOPED_TRACE(typeid(F).name());
  // What a control tick could hand over: every smoothed parameter but PEAK (a member), and the cutoff.
  std::vector<int> leftOut(fe::kSmoothedParamIds.begin() + 1, fe::kSmoothedParamIds.end());
  leftOut.push_back(fe::kParamCutoff);
  std::erase_if(leftOut, [](int id) {
    return std::find(F::kSmoothedParamsTaken.begin(), F::kSmoothedParamsTaken.end(), id) !=
           F::kSmoothedParamsTaken.end();
  });
  F taken;
  F handedAll;
  std::mt19937 random(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (F* instance : {&taken, &handedAll}) {
    instance->SetParam(fe::kParamTwinDual, 1.0);
    instance->SetParam(fe::kParamScreamDual, 1.0);
    instance->peak = 0.8;
    instance->Reset();
  }
  for (int sample = 0; sample < 4000; ++sample) {
    if (sample % 8 == 0) {
      for (const int id : leftOut) {
        const fe::ParamSpec& spec = fe::kParamSpecs[static_cast<std::size_t>(id)];
        handedAll.SetParam(id, spec.min + (spec.max - spec.min) * unit(random));
      }
      if (sample % 800 == 0) {
        taken.Strike(1.0);
        handedAll.Strike(1.0);
      }
      taken.Update();
      handedAll.Update();
    }
    const double x = sample % 400 < 200 ? 0.5 * unit(random) : 0.0;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(handedAll.Tick(x)), std::bit_cast<std::uint64_t>(taken.Tick(x)))
        << "sample " << sample;
  }
}

TEST(SmoothedParamsTaken, ParametersLeftOutChangeNothing) {
  int classesWithAList = 0;
  std::apply(
      [&](auto... instances) {
        (
            [&] {
              using F = decltype(instances);
              if constexpr (requires { F::kSmoothedParamsTaken; }) {
                ++classesWithAList;
                ExpectParametersLeftOutChangeNothing<F>();
              }
            }(),
            ...);
      },
      fe::FlavorClasses{});
  EXPECT_EQ(classesWithAList, 4);
}

// The block renderer reaches the current pair through its concrete class; a pair of another class (or a
// mixed one) must be refused rather than called as if it were that class.
TEST(PairAs, OnlyAPairOfTheClassItselfIsTaken) {
  fe::CreamFilter creamLeft;
  fe::CreamFilter creamRight;
  fe::AcidFilter acidLeft;
  fe::AcidFilter acidRight;
  struct Case {
    std::array<fe::Flavor*, 2> pair;
    bool taken;
  };
  const Case cases[] = {
      {{&creamLeft, &creamRight}, true},
      {{&acidLeft, &acidRight}, false},
      {{&creamLeft, &acidRight}, false},
      {{&acidLeft, &creamRight}, false},
  };
  for (const Case& c : cases) {
    // References first: typeid of a call's result (operator[]) would evaluate the call, which clang warns of.
    const fe::Flavor& left = *c.pair[0];
    const fe::Flavor& right = *c.pair[1];
    SCOPED_TRACE(testing::Message() << typeid(left).name() << " " << typeid(right).name());
    const std::array<fe::CreamFilter*, 2> seen = fe::PairAs<fe::CreamFilter>(c.pair);
    if (c.taken) {
      EXPECT_EQ(seen[0], c.pair[0]);
      EXPECT_EQ(seen[1], c.pair[1]);
    } else {
      EXPECT_EQ(seen[0], nullptr);
      EXPECT_EQ(seen[1], nullptr);
    }
  }
}

} // namespace
