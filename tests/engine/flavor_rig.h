#pragma once

#include <vector>

namespace fe_test {

// Drives one flavor instance the way the block renderer does: a control tick (Update) at the start of
// every control interval, then one Tick per oversampled sample.
template <class FlavorClass>
class FlavorRig {
public:
  FlavorRig(double rateHz, double cutoffHz, double peakNorm, double typeNorm) {
    flavor.rate = rateHz;
    flavor.cutoff = cutoffHz;
    flavor.peak = peakNorm;
    flavor.type = typeNorm;
  }

  double Step(double x) {
    if (counter == 0) {
      flavor.Update();
    }
    counter = (counter + 1) % flavor.controlInterval;
    return flavor.Tick(x);
  }

  std::vector<double> Run(const std::vector<double>& input) {
    std::vector<double> output;
    output.reserve(input.size());
    for (const double x : input) {
      output.push_back(Step(x));
    }
    return output;
  }

  FlavorClass flavor;

private:
  int counter = 0;
};

// The samples [begin, end) of a signal.
inline std::vector<double> Slice(const std::vector<double>& x, std::size_t begin, std::size_t end) {
  return {x.begin() + static_cast<std::ptrdiff_t>(begin), x.begin() + static_cast<std::ptrdiff_t>(end)};
}

} // namespace fe_test
