// A frame's areas: whole device pixels around each change, apart unless they share a pixel.
#include "framework/graphics/dirty_areas.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using iplug::IRECT;
using iplug::igraphics::DirtyAreas;
using platform::PixelRect;

// Compares all four fields of two device-pixel rectangles.
bool Same(const PixelRect& a, const PixelRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST(DirtyAreas, ChangesAreKeptApartUnlessTheyShareAPixel) {
  struct Case {
    const char* name;
    float scale;
    std::vector<IRECT> added;
    std::vector<PixelRect> expected;
  };
  // Added rectangles are logical (left, top, right, bottom); expected areas are device pixels (x,
  // y, width, height). At scale 2, −5 clamps to 0, 10.3·2 = 20.6 floors to 20, and 12.6·2 = 25.2
  // ceils to 26. The bottom, 70·2 = 140, clamps to the Reset height of 100, giving {0, 20, 26,
  // 80}.
  const std::vector<Case> cases = {
      {"apart", 1.f, {{10, 10, 20, 20}, {50, 10, 60, 20}}, {{10, 10, 10, 10}, {50, 10, 10, 10}}},
      {"touching edges stay apart",
       1.f,
       {{10, 10, 20, 20}, {20, 10, 30, 20}},
       {{10, 10, 10, 10}, {20, 10, 10, 10}}},
      {"overlapping merge", 1.f, {{10, 10, 20, 20}, {15, 15, 30, 30}}, {{10, 10, 20, 20}}},
      // 20.2 * 1.5 = 30.3 and 20.5 * 1.5 = 30.75: both touch device column 30.
      {"sharing a device pixel at 1.5", 1.5f, {{10, 10, 20.2f, 20}, {20.5f, 10, 30, 20}}, {{15, 15, 30, 15}}},
      {"a merge that reaches a third",
       1.f,
       {{0, 0, 10, 10}, {30, 0, 40, 10}, {5, 5, 35, 8}},
       {{0, 0, 40, 10}}},
      {"rounded out and clamped", 2.f, {{-5.f, 10.3f, 12.6f, 70.f}}, {{0, 20, 26, 80}}},
      {"empty is nothing", 1.f, {{10, 10, 10, 20}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DirtyAreas areas;
    // The size given to Reset bounds the areas in device pixels, as the clamp in the scale-2 case
    // shows.
    areas.Reset(200, 100, c.scale);
    for (const IRECT& r : c.added) {
      areas.Add(r);
    }
    // The count must match exactly; after that, each expected area only has to appear somewhere,
    // in any order.
    ASSERT_EQ(areas.Areas().size(), c.expected.size());
    for (const PixelRect& e : c.expected) {
      bool found = false;
      for (const PixelRect& a : areas.Areas()) {
        found = found || Same(a, e);
      }
      EXPECT_TRUE(found) << e.x << "," << e.y << " " << e.width << "x" << e.height;
    }
  }
}

TEST(DirtyAreas, TooManyBecomeTheRectangleAroundThem) {
  DirtyAreas areas;
  areas.Reset(400, 100, 1.f);
  // kMaxAreas + 1 rectangles, 5 wide and 20 apart, so none overlap and the last one exceeds the
  // limit.
  for (std::size_t i = 0; i <= DirtyAreas::kMaxAreas; ++i) {
    const auto x = static_cast<float>(i * 20);
    areas.Add(IRECT{x, 10, x + 5, 20 + x / 10});
  }
  ASSERT_EQ(areas.Areas().size(), 1u);
  // The last rectangle starts at x = 20·kMaxAreas, so the bounding area reaches last + 5 across.
  // Its bottom is 20 + last/10, making the height 10 + last/10 from the top at 10.
  const auto last = static_cast<int>(DirtyAreas::kMaxAreas * 20);
  EXPECT_TRUE(Same(areas.Areas()[0], PixelRect{0, 10, last + 5, 10 + last / 10}));
  EXPECT_EQ(areas.Bounds(), (IRECT{0, 10, static_cast<float>(last + 5), static_cast<float>(20 + last / 10)}));
}

} // namespace
