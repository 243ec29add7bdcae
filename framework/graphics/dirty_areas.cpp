/*
 * Collects logical rectangles as device-pixel rectangles and merges overlaps, so no two stored
 * areas overlap. Once there are more than kMaxAreas, they collapse into one bounding area. Reset
 * sets the size and scale, and Bounds converts back to logical units.
 */
#include "framework/graphics/dirty_areas.h"

#include <algorithm>
#include <cmath>

namespace iplug::igraphics {

namespace {

bool Overlap(const platform::PixelRect& a, const platform::PixelRect& b) {
  // Strict comparisons mean rectangles that only touch do not overlap: x 0 to 10 and x 10 to 20
  // stay apart.
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

platform::PixelRect Around(const platform::PixelRect& a, const platform::PixelRect& b) {
  const int x0 = std::min(a.x, b.x);
  const int y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.width, b.x + b.width);
  const int y1 = std::max(a.y + a.height, b.y + b.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

} // namespace

void DirtyAreas::Reset(int pixelWidth, int pixelHeight, float pixelsPerLogical) {
  mAreas.clear();
  mWidth = pixelWidth;
  mHeight = pixelHeight;
  mScale = pixelsPerLogical;
}

void DirtyAreas::Add(const IRECT& logical) {
  if (logical.Empty()) {
    return;
  }
  // Floor and ceil round outward so partial pixels count: L = 10.3 and R = 20.2 at a scale of 2
  // give pixels 20 to 41.
  const int x0 = std::clamp(static_cast<int>(std::floor(logical.L * mScale)), 0, mWidth);
  const int y0 = std::clamp(static_cast<int>(std::floor(logical.T * mScale)), 0, mHeight);
  const int x1 = std::clamp(static_cast<int>(std::ceil(logical.R * mScale)), x0, mWidth);
  const int y1 = std::clamp(static_cast<int>(std::ceil(logical.B * mScale)), y0, mHeight);
  // A rectangle wholly off the surface clamps to zero width or height and is dropped.
  if (x1 > x0 && y1 > y0) {
    Insert({x0, y0, x1 - x0, y1 - y0});
  }
}

void DirtyAreas::Insert(platform::PixelRect area) {
  // A merged area may overlap others that the parts did not: keep merging until it overlaps none.
  for (auto it = mAreas.begin(); it != mAreas.end();) {
    if (Overlap(*it, area)) {
      area = Around(*it, area);
      mAreas.erase(it);
      // The scan restarts after each merge, because the grown area may now overlap entries that
      // were already passed.
      it = mAreas.begin();
    } else {
      ++it;
    }
  }
  mAreas.push_back(area);
  // Past the cap, all areas are replaced by their single bounding box.
  if (mAreas.size() > kMaxAreas) {
    platform::PixelRect all = mAreas.front();
    for (const platform::PixelRect& a : mAreas) {
      all = Around(all, a);
    }
    mAreas.assign(1, all);
  }
}

IRECT DirtyAreas::Logical(const platform::PixelRect& area) const {
  return IRECT{static_cast<float>(area.x) / mScale, static_cast<float>(area.y) / mScale,
               static_cast<float>(area.x + area.width) / mScale,
               static_cast<float>(area.y + area.height) / mScale};
}

IRECT DirtyAreas::Bounds() const {
  IRECT all;
  for (const platform::PixelRect& a : mAreas) {
    all = all.Union(Logical(a));
  }
  return all;
}

} // namespace iplug::igraphics
