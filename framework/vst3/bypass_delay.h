// While the plug-in is bypassed its input still reaches the outputs, delayed by the latency the host
// compensates for, so that switching bypass neither shifts the audio in time nor clicks from a jump.
#pragma once

#include <vector>

namespace iplug::vst3 {

class BypassDelay {
public:
  // Set-up thread: sizes the delay lines for latencies up to `maxLatency` samples and clears them.
  void Prepare(int maxLatency);

  // Audio thread: records `frames` samples of in[0], in[1] and, unless `out` is null, writes them to
  // out[0], out[1] delayed by `latency` samples (clamped to the prepared maximum). Recording while not
  // bypassed keeps the delay lines current, so a switch to bypass continues the audio without a gap.
  // Inputs and outputs may be the same buffers.
  void Process(const double* const* in, double* const* out, int frames, int latency) noexcept;

  // Audio thread: forgets the delayed samples.
  void Clear() noexcept;

private:
  std::vector<double> lines[2];
  int writePos = 0;
};

} // namespace iplug::vst3
