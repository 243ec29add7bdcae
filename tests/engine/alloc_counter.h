#pragma once

// Counts heap allocations made on the calling thread, through a replacement of the global operator new
// that lives in alloc_counter.cpp (linked once into engine_tests). Use it to prove that audio-thread code
// does not allocate:
//   fe_test::AllocationCounter counter;
//   engine.Process(...);
//   EXPECT_EQ(counter.Count(), 0);

#include <cstddef>

namespace fe_test {

// Allocations on this thread since the program started.
[[nodiscard]] std::size_t ThreadAllocationTotal();

class AllocationCounter {
public:
  AllocationCounter() : start(ThreadAllocationTotal()) {}
  [[nodiscard]] std::size_t Count() const { return ThreadAllocationTotal() - start; }

private:
  std::size_t start;
};

} // namespace fe_test
