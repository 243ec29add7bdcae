// The build-time art tools' worker pool: a few threads take the next job index until none is left.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace res {

// Calls run(i) once for every i below count, on up to six threads; returns the number of calls that
// returned false.
template <typename Run>
int RunJobsInParallel(std::size_t count, const Run& run) {
  std::atomic<std::size_t> next{0};
  std::atomic<int> failures{0};
  const auto worker = [&] {
    for (std::size_t i = next++; i < count; i = next++) {
      if (!run(i)) {
        ++failures;
      }
    }
  };
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 6u);
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back(worker);
  }
  for (std::thread& t : pool) {
    t.join();
  }
  return failures;
}

} // namespace res
