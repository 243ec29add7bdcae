/*
 * Draws fixed-width menu titles side by side on a light bar with a line along its bottom. A press
 * on a title becomes the onOpen callback, carrying the title and its left edge. When the popup
 * closes, its choice goes to the handler set with SetMenuChoiceHandler.
 */
#include "framework/app/menu_bar.h"

#include "framework/graphics/igraphics.h"

namespace iplug::igraphics {

namespace {

constexpr IColor kBarBackground{255, 236, 236, 232};
constexpr IColor kBarLine{255, 190, 190, 186};

} // namespace

IMenuBarControl::IMenuBarControl(const IRECT& bounds, std::vector<std::string> titles,
                                 std::function<void(const std::string&, float)> onOpen)
    : IControl(bounds), mTitles(std::move(titles)), mOnOpen(std::move(onOpen)) {}

IRECT IMenuBarControl::TitleRect(const std::string& title) const {
  for (std::size_t i = 0; i < mTitles.size(); ++i) {
    if (mTitles[i] == title) {
      // Titles start 4 pixels in from the left edge and sit kTitleWidth apart, so the second title
      // spans L + 58 to L + 112.
      const float left = mRECT.L + 4.f + static_cast<float>(i) * kTitleWidth;
      return IRECT{left, mRECT.T, left + kTitleWidth, mRECT.B};
    }
  }
  return IRECT{};
}

void IMenuBarControl::Paint(IGraphics& g) {
  g.FillRect(kBarBackground, mRECT);
  g.DrawLine(kBarLine, mRECT.L, mRECT.B - 0.5f, mRECT.R, mRECT.B - 0.5f);
  for (const std::string& title : mTitles) {
    g.DrawText(IText(13.f, COLOR_BLACK), title.c_str(), TitleRect(title));
  }
}

void IMenuBarControl::HandleMouseDown(float x, float y, const IMouseMod&) {
  for (const std::string& title : mTitles) {
    // Only the first title hit opens. With no onOpen set, every press falls through and does
    // nothing.
    if (TitleRect(title).Contains(x, y) && mOnOpen) {
      mOnOpen(title, TitleRect(title).L);
      return;
    }
  }
}

void IMenuBarControl::HandleMenuChoice(IPopupMenu* menu) {
  // With no handler set, the choice is dropped.
  if (mOnChoice) {
    mOnChoice(menu);
  }
}

} // namespace iplug::igraphics
