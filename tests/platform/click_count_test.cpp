// Counting real presses into single and double clicks: time, distance, button and window all decide, and
// the press after a double click starts a new count.
#include "framework/platform/click_count.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::ClickCounter;
using platform::MouseButton;

// Each row is one press fed to the counter: the window id, the button, the position and a 32-bit
// millisecond timestamp.
struct Press {
  std::uint64_t window;
  MouseButton button;
  float x;
  float y;
  std::uint32_t ms;
};

constexpr auto L = MouseButton::Left;
constexpr auto R = MouseButton::Right;

TEST(ClickCounter, SecondPressWithinTimeAndDistanceOfTheSameButtonAndWindowCountsTwo) {
  struct Case {
    const char* name;
    std::vector<Press> presses;
    std::vector<int> counts;
  };
  // Each case starts from a fresh counter. In "within 400 ms and 4 px" the second press comes 1400
  // - 1000 = 400 ms later and 4 px off on each axis, so it counts 2. At 401 ms, or 5 px along x,
  // it counts 1. In the wrap case, 0x10 - 0xFFFFFF00 in unsigned 32-bit arithmetic is 0x110 = 272
  // ms, so it counts 2. A timestamp earlier than the last press counts 1.
  const Case cases[] = {
      {"first press", {{1, L, 10, 10, 1000}}, {1}},
      {"within 400 ms and 4 px", {{1, L, 10, 10, 1000}, {1, L, 14, 6, 1400}}, {1, 2}},
      {"401 ms later", {{1, L, 10, 10, 1000}, {1, L, 10, 10, 1401}}, {1, 1}},
      {"5 px away", {{1, L, 10, 10, 1000}, {1, L, 15, 10, 1100}}, {1, 1}},
      {"other button", {{1, L, 10, 10, 1000}, {1, R, 10, 10, 1100}}, {1, 1}},
      {"other window", {{1, L, 10, 10, 1000}, {2, L, 10, 10, 1100}}, {1, 1}},
      {"third press starts anew",
       {{1, L, 10, 10, 1000}, {1, L, 10, 10, 1100}, {1, L, 10, 10, 1200}},
       {1, 2, 1}},
      {"fourth press ends the second pair",
       {{1, L, 10, 10, 1000}, {1, L, 10, 10, 1100}, {1, L, 10, 10, 1200}, {1, L, 10, 10, 1300}},
       {1, 2, 1, 2}},
      {"a late press begins a pair",
       {{1, L, 10, 10, 1000}, {1, L, 10, 10, 2000}, {1, L, 10, 10, 2100}},
       {1, 1, 2}},
      {"across the timestamp's wrap", {{1, L, 10, 10, 0xFFFFFF00u}, {1, L, 10, 10, 0x00000010u}}, {1, 2}},
      {"an earlier timestamp", {{1, L, 10, 10, 1000}, {1, L, 10, 10, 900}}, {1, 1}},
  };
  for (const Case& c : cases) {
    // A new counter for each case keeps one case's last press from pairing with the next case's
    // first.
    ClickCounter counter;
    std::vector<int> counts;
    for (const Press& p : c.presses) {
      counts.push_back(counter.Press(p.window, p.button, p.x, p.y, p.ms));
    }
    EXPECT_EQ(counts, c.counts) << c.name;
  }
}

} // namespace
