#include "engine/makeup_gains.h"

#include "engine/flavor.h"

#include <cmath>
#include <cstddef>
#include <memory>
#include <numbers>

namespace fe {

namespace {

constexpr int kPoints = 1024;

MakeupGainTable MeasureMakeupGains() {
  // One period of the measuring sine; every drive step scales the same values.
  std::array<double, kPoints> sine{};
  for (int k = 0; k < kPoints; ++k) {
    sine[static_cast<std::size_t>(k)] = std::sin(2.0 * std::numbers::pi * k / kPoints);
  }
  const double referenceRms = 0.25 / std::numbers::sqrt2;
  MakeupGainTable table{};
  for (int f = 0; f < kFlavorCount; ++f) {
    // A left-channel instance with every parameter at its default, as a freshly prepared engine holds it.
    const std::unique_ptr<Flavor> shaper = MakeFlavor(f);
    shaper->SetChannel(0);
    for (int id = 0; id < kParamCount; ++id) {
      shaper->SetParam(id, kParamSpecs[static_cast<std::size_t>(id)].defaultValue);
    }
    MakeupGainRow& row = table[static_cast<std::size_t>(f)];
    for (int step = 0; step < kMakeupSteps; ++step) {
      const double preGain = 1.0 + 31.0 * step / 32.0;
      double sum = 0.0;
      for (const double s : sine) {
        const double y = 2.0 * shaper->Shape(0.125 * preGain * s);
        sum += y * y;
      }
      const double rms = std::sqrt(sum / kPoints);
      row[static_cast<std::size_t>(step)] = rms > 1e-9 ? referenceRms / rms : 1.0;
    }
  }
  return table;
}

} // namespace

const MakeupGainTable& MakeupGains() {
  static const MakeupGainTable table = MeasureMakeupGains();
  return table;
}

} // namespace fe
