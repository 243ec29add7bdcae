/*
 * Checks RunWithTimeLimit both ways: a step that ends inside its limit gives true with its effect
 * visible, and a step that never ends gives false long before it would finish.
 */
#include "framework/app/teardown.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace iplug {
namespace {

TEST(Teardown, WaitsForAStepThatFinishesAndGivesUpOnOneThatHangs) {
  auto finished = std::make_shared<std::atomic<bool>>(false);
  EXPECT_TRUE(RunWithTimeLimit(
      [finished] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        finished->store(true);
      },
      std::chrono::milliseconds(5000)));
  EXPECT_TRUE(finished->load());

  // The flag sits behind a shared pointer copied into the step, so the abandoned worker still
  // reads live memory after this test frame is gone.
  auto release = std::make_shared<std::atomic<bool>>(false);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(RunWithTimeLimit(
      [release] {
        while (!release->load()) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      },
      std::chrono::milliseconds(50)));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  release->store(true); // let the abandoned worker end before the test binary does
}

} // namespace
} // namespace iplug
