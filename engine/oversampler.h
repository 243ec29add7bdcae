#pragma once

#include "engine/halfband.h"

#include <vector>

namespace fe {

// One channel's up-and-down chain: one halfband stage at 2x, two at 4x, a plain copy at 1x. The chain
// delays the signal by 31 base-rate samples at 2x and 46 at 4x and passes DC with gain 1.
class Oversampler {
public:
  // Designs both stages, applies the factor and sizes the buffers for blocks of up to maxBlock frames.
  // The only operation that allocates; set-up thread.
  void Prepare(int factorWanted, int maxBlock);
  // 4 gives 4, 2 gives 2, anything else 1; sets the stages' decimation phases to match. Clears nothing.
  void SetFactor(int factorWanted);
  // Clears both stages' histories.
  void Clear();
  // Takes over the other chain's factor and both stages whole (taps, histories, positions, phases),
  // leaving this chain's buffers as they are.
  void CopyStateFrom(const Oversampler& other);

  // Writes factor * n values to dst.
  void Upsample(const double* in, int n, double* dst);
  // Reads factor * n values from src and writes n values to out.
  void Downsample(const double* src, int n, double* out);

  [[nodiscard]] int Factor() const { return factor; }
  // The oversampled signal the flavor processes: 4 * maxBlock values.
  [[nodiscard]] double* Work() { return work.data(); }
  [[nodiscard]] const Halfband& Stage1() const { return stage1; }
  [[nodiscard]] const Halfband& Stage2() const { return stage2; }

private:
  int factor = 2;
  Halfband stage1;
  Halfband stage2;
  std::vector<double> mid;
  std::vector<double> work;
};

// The up-and-down chain's delay in base-rate samples: 46 at 4x, 31 at 2x, 0 otherwise.
[[nodiscard]] constexpr int ChainLatency(int factor) {
  return factor == 4 ? 46 : factor == 2 ? 31 : 0;
}

} // namespace fe
