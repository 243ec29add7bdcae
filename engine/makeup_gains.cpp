#include "engine/makeup_gains.h"

#include "engine/flavors/all_flavors.h"
#include "engine/lanes.h"

#include <cmath>
#include <cstddef>
#include <numbers>
#include <utility>

namespace fe {

namespace {

constexpr int kPoints = 1024;

// One flavor's row. Two points of the sine go through the shaper at once, in lanes where the class
// shapes in lanes (lane by lane exactly its Shape), and every drive step keeps its own running sum in
// point order, so each gain comes out as the plain point-by-point loop gives it.
template <class F>
void MeasureRow(const std::array<double, kPoints>& sine, MakeupGainRow& row) {
  const double referenceRms = 0.25 / std::numbers::sqrt2;
  // A left-channel instance with every parameter at its default, as a freshly prepared engine holds it;
  // a class whose shaper reads no member is measured without one (COMB's delay lines are large).
  const auto shapeWith = [](F& instance, Lanes x) {
    if constexpr (kShapesInPairs<F>) {
      return F::ShapePair(instance, instance, x);
    } else {
      return Lanes::Of(instance.Shape(x.Left()), instance.Shape(x.Right()));
    }
  };
  const auto measure = [&](auto shape) {
    double sums[kMakeupSteps] = {};
    for (int k = 0; k < kPoints; k += 2) {
      const Lanes s = Lanes::Of(sine[static_cast<std::size_t>(k)], sine[static_cast<std::size_t>(k) + 1]);
      for (int step = 0; step < kMakeupSteps; ++step) {
        const double preGain = 1.0 + 31.0 * step / 32.0;
        const Lanes y = Lanes(2.0) * shape(Lanes(0.125 * preGain) * s);
        const Lanes squares = y * y;
        sums[step] += squares.Left();
        sums[step] += squares.Right();
      }
    }
    for (int step = 0; step < kMakeupSteps; ++step) {
      const double rms = std::sqrt(sums[step] / kPoints);
      row[static_cast<std::size_t>(step)] = rms > 1e-9 ? referenceRms / rms : 1.0;
    }
  };
  if constexpr (kShapesStatically<F> && !kShapesInPairs<F>) {
    measure([](Lanes x) { return F::ShapeOf(x); });
  } else {
    F instance;
    instance.SetChannel(0);
    for (int id = 0; id < kParamCount; ++id) {
      instance.SetParam(id, kParamSpecs[static_cast<std::size_t>(id)].defaultValue);
    }
    measure([&](Lanes x) { return shapeWith(instance, x); });
  }
}

template <std::size_t... Flavor>
MakeupGainTable MeasureMakeupGains(std::index_sequence<Flavor...>) {
  // One period of the measuring sine; every drive step scales the same values.
  std::array<double, kPoints> sine{};
  for (int k = 0; k < kPoints; ++k) {
    sine[static_cast<std::size_t>(k)] = std::sin(2.0 * std::numbers::pi * k / kPoints);
  }
  MakeupGainTable table{};
  (MeasureRow<std::tuple_element_t<Flavor, FlavorClasses>>(sine, table[Flavor]), ...);
  return table;
}

} // namespace

const MakeupGainTable& MakeupGains() {
  static const MakeupGainTable table = MeasureMakeupGains(std::make_index_sequence<kFlavorCount>{});
  return table;
}

} // namespace fe
