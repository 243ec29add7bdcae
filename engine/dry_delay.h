#pragma once

#include <array>

namespace fe {

// Delays the dry signal by the oversampling chain's latency so the dry/wet mix stays in phase.
struct DryDelay {
  static constexpr int kLength = 64;

  std::array<double, kLength> line{};
  int writePos = 0;
  int delay = 0; // 0, 31 or 46; never above 63

  void Clear() {
    line.fill(0.0);
    writePos = 0;
  }

  [[nodiscard]] double Process(double x) {
    line[static_cast<unsigned>(writePos)] = x;
    int readPos = writePos - delay;
    if (readPos < 0) {
      readPos += kLength;
    }
    writePos = writePos + 1 == kLength ? 0 : writePos + 1;
    return line[static_cast<unsigned>(readPos)];
  }
};

} // namespace fe
