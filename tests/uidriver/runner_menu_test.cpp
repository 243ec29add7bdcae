/*
 * These tests check how the runner handles `menu` steps and native menus, using the fake port and
 * input and the 16 ms fake clock. They cover a menu item the port finds and clicks, a port failure
 * and a menu that will not close. They also cover a menu that a click opens inside a modal loop,
 * driven through nested ticks, and a menu left open before the next step.
 */
#include "runner_fakes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace mwui {
namespace {

using fakes::RunFixture;
using fakes::StepLines;
using nlohmann::json;

TEST(RunnerMenus, MenuStepWithoutAMenuFailsAtItsDeadline) {
  // With a 10 s timeout the step still fails at 2000 ms, before the step timeout. With 0.5 s it
  // fails at 512 ms, the first 16 ms tick at or past 500.
  for (const auto& [timeoutSec, ms] : std::vector<std::pair<double, int>>{{10.0, 2000}, {0.5, 512}}) {
    RunFixture run("menu Load\n", timeoutSec);
    run.RunToEnd();
    const auto steps = StepLines(run);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0]["detail"], "no-menu");
    EXPECT_EQ(steps[0]["ms"], ms);
  }
}

TEST(RunnerMenus, PortMenuItemIsClickedAndTheStepPassesAfterTheMenuCloses) {
  RunFixture run("menu Load\n");
  run.port.menuStatus = kMenuItemFound;
  // The middle of {0,10,20,30} is 10,20.
  run.port.menuRect = {0, 10, 20, 30};
  run.port.popupOpen = true;
  run.input.hookPrefix = "up";
  // The popup closes when the release is recorded, which is what lets the step pass.
  run.input.hook = [&run] { run.port.popupOpen = false; };
  run.RunToEnd();
  EXPECT_EQ(run.input.events, (std::vector<std::string>{"hover 10,20", "down 0 10,20 x1", "up 0 10,20 x1"}));
  const auto steps = StepLines(run);
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0]["ok"], true);
  EXPECT_EQ(steps[0]["detail"], "chose 'Load'");
  // 64 ms is four ticks.
  EXPECT_EQ(steps[0]["ms"], 64);
}

TEST(RunnerMenus, PortFailureAndAMenuThatStaysOpen) {
  {
    RunFixture run("menu Load\n");
    run.port.menuStatus = kMenuFailed;
    run.port.menuDetail = "no item 'Load'";
    run.RunToEnd();
    EXPECT_EQ(StepLines(run)[0]["detail"], "no item 'Load'");
  }
  {
    RunFixture run("menu Load\n");
    run.input.nativeMenuOpen = true;
    // The menu ignores the choice. The runner cancels it, and the fake then closes it.
    run.input.closeMenuOnChoose = false;
    run.RunToEnd();
    const auto steps = StepLines(run);
    EXPECT_EQ(steps[0]["detail"], "menu stayed open after choosing 'Load'");
    EXPECT_EQ(run.input.events.back(), "cancel-menu");
    EXPECT_FALSE(run.input.nativeMenuOpen);
  }
}

// A click opens a modal menu window: the runner meets it in nested ticks, completes the click, chooses the
// item of the following menu step inside the loop and records that step after the loop returns.
TEST(RunnerMenus, MenuOpenedInsideAClickIsDrivenFromNestedTicks) {
  for (const bool nextIsMenu : {true, false}) {
    RunFixture run(nextIsMenu ? "rclick knob:CUTOFF\nmenu Reset\n" : "rclick knob:CUTOFF\nmark next\n");
    run.port.controls = {{"CUTOFF", "", {0, 0, 10, 10}}};
    run.input.hookPrefix = "down 1";
    // The right-button press opens a native menu and ticks nested until the menu closes, at most
    // ten times.
    run.input.hook = [&run] {
      run.input.nativeMenuOpen = true;
      for (int i = 0; i < 10 && run.input.nativeMenuOpen; ++i) {
        run.Tick(true);
      }
    };
    run.RunToEnd();
    const auto steps = StepLines(run);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0]["ok"], true);
    if (nextIsMenu) {
      EXPECT_EQ(steps[0]["detail"], "opened a menu");
      EXPECT_EQ(steps[1]["ok"], true);
      EXPECT_EQ(steps[1]["detail"], "chose 'Reset'");
      EXPECT_NE(std::find(run.input.events.begin(), run.input.events.end(), "choose Reset"),
                run.input.events.end());
    } else {
      EXPECT_EQ(steps[0]["detail"], "opened a menu; the next step is not 'menu', cancelled it");
      EXPECT_NE(std::find(run.input.events.begin(), run.input.events.end(), "cancel-menu"),
                run.input.events.end());
    }
  }
}

TEST(RunnerMenus, MenuLeftOpenBeforeAnotherStepIsCancelledOnce) {
  RunFixture run("mark a\nmark b\n");
  run.input.nativeMenuOpen = true;
  // The menu never closes, yet both steps are still recorded.
  run.input.menuRefusesToClose = true;
  run.RunToEnd();
  EXPECT_EQ(std::count(run.input.events.begin(), run.input.events.end(), "cancel-menu"), 2)
      << "once before each step";
  EXPECT_EQ(StepLines(run).size(), 2u);
}

} // namespace
} // namespace mwui
