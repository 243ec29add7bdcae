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
  EXPECT_EQ(counter.Count(), 2u);
}

} // namespace
