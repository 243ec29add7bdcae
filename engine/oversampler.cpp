/*
 * Runs one channel through zero, one or two halfband stages. Upsample writes factor * n values and
 * Downsample brings them back to n. At 4x both directions pass through the shared mid buffer, so n
 * must stay within the maxBlock given to Prepare. SetFactor only re-routes, and CopyStateFrom
 * moves stage state between chains that were already prepared.
 */
#include "engine/oversampler.h"

#include <algorithm>
#include <cstddef>

namespace fe {

void Oversampler::Prepare(int factorWanted, int maxBlock) {
  stage1.Design();
  stage2.Design();
  SetFactor(factorWanted);
  // A negative maxBlock sizes both buffers to zero. mid holds a 4x pass's 2 * n intermediate
  // values, and work holds up to 4 * n oversampled ones.
  const auto frames = static_cast<std::size_t>(std::max(0, maxBlock));
  mid.assign(2 * frames, 0.0);
  work.assign(4 * frames, 0.0);
}

void Oversampler::SetFactor(int factorWanted) {
  // Any other request, such as 3 or 8, falls back to 1, the plain copy.
  factor = factorWanted == 4 ? 4 : factorWanted == 2 ? 2 : 1;
  // These phases make the 2x and 4x round trips land on whole base-rate samples (31 and 46).
  stage1.SetDecimatePhase(factor == 4 ? 1 : 0);
  stage2.SetDecimatePhase(0);
}

void Oversampler::Clear() {
  stage1.Clear();
  stage2.Clear();
}

void Oversampler::CopyStateFrom(const Oversampler& other) {
  factor = other.factor;
  stage1 = other.stage1;
  stage2 = other.stage2;
}

void Oversampler::Upsample(const double* in, int n, double* dst) {
  switch (factor) {
  case 2:
    stage1.Interpolate(in, n, dst);
    break;
  case 4:
    stage1.Interpolate(in, n, mid.data());
    stage2.Interpolate(mid.data(), 2 * n, dst);
    break;
  default:
    std::copy(in, in + std::max(0, n), dst);
    break;
  }
}

void Oversampler::Downsample(const double* src, int n, double* out) {
  switch (factor) {
  case 2:
    stage1.Decimate(src, 2 * n, out);
    break;
  case 4:
    // Decimation runs the stages in the reverse order of interpolation: stage2 halves 4n to 2n
    // into mid, then stage1 halves that to n.
    stage2.Decimate(src, 4 * n, mid.data());
    stage1.Decimate(mid.data(), 2 * n, out);
    break;
  default:
    std::copy(src, src + std::max(0, n), out);
    break;
  }
}

} // namespace fe
