#include "alloc_counter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(AllocationCounter, SeesHeapAllocationsOnThisThreadOnly) {
  fe_test::AllocationCounter counter;
  EXPECT_EQ(counter.Count(), 0u);
  auto owned = std::make_unique<int>(3);
  std::vector<double> values(16);
  // Both escape through a volatile, so the optimiser cannot leave out allocations nothing reads (clang does).
  const void* volatile escaped = owned.get();
  escaped = values.data();
  EXPECT_NE(escaped, nullptr);
  EXPECT_EQ(counter.Count(), 2u);
}

} // namespace
