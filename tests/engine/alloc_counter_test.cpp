#include "alloc_counter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <new>
#include <thread>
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

// Every "allocates nothing" check rests on this: were the count to miss allocations (a sanitizer runtime
// that no longer calls its hook, a replacement operator new no longer linked), those checks would pass
// whatever the code did. One allocation counts once, and only on the thread that made it.
TEST(AllocationCounter, OneAllocationCountsOnceAndOnlyOnItsOwnThread) {
  std::atomic<int> step{0};
  std::size_t countedThere = 0;
  std::thread other([&] {
    while (step.load() != 1) {
    }
    const fe_test::AllocationCounter there;
    void* p = ::operator new(sizeof(long));
    countedThere = there.Count();
    ::operator delete(p);
    step.store(2);
  });
  {
    const fe_test::AllocationCounter here;
    void* p = ::operator new(sizeof(long));
    const void* volatile escaped = p;
    EXPECT_NE(escaped, nullptr);
    EXPECT_EQ(here.Count(), 1u);
    ::operator delete(p);
  }
  // Started before counting, so that only the other thread's own allocation happens meanwhile.
  const fe_test::AllocationCounter here;
  step.store(1);
  while (step.load() != 2) {
  }
  EXPECT_EQ(here.Count(), 0u) << "another thread's allocation was counted here";
  other.join();
  EXPECT_EQ(countedThere, 1u);
}

} // namespace
