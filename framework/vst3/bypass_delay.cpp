/*
 * Two circular delay lines, one per channel, share one write position; Prepare must size them
 * before Process, which stores each frame and reads the one written latency frames earlier, while
 * Clear zeroes them and keeps the position.
 */
#include "framework/vst3/bypass_delay.h"

#include <algorithm>

namespace iplug::vst3 {

void BypassDelay::Prepare(int maxLatency) {
  // One slot more than the maximum: maxLatency 3 gives 4 slots, enough for a delay of 3.
  const auto length = static_cast<std::size_t>(std::max(maxLatency, 0) + 1);
  for (auto& line : lines) {
    line.assign(length, 0.0);
  }
  writePos = 0;
}

void BypassDelay::Process(const double* const* in, double* const* out, int frames, int latency) noexcept {
  const int length = static_cast<int>(lines[0].size());
  if (length == 0) {
    return;
  }
  const int delay = std::clamp(latency, 0, length - 1);
  double* left = lines[0].data();
  double* right = lines[1].data();
  int pos = writePos;
  for (int i = 0; i < frames; ++i) {
    const double inLeft = in[0][i];
    const double inRight = in[1][i];
    left[pos] = inLeft;
    right[pos] = inRight;
    // pos 1, delay 3, length 4: readPos -2 wraps to 2.
    int readPos = pos - delay;
    if (readPos < 0) {
      readPos += length;
    }
    if (out != nullptr) {
      out[0][i] = left[readPos];
      out[1][i] = right[readPos];
    }
    if (++pos == length) {
      pos = 0;
    }
  }
  writePos = pos;
}

void BypassDelay::Clear() noexcept {
  for (auto& line : lines) {
    std::fill(line.begin(), line.end(), 0.0);
  }
}

} // namespace iplug::vst3
