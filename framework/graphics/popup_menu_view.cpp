/*
 * Lays out, scrolls, paints and drives an open popup menu. The constructor measures each item once
 * into list coordinates, places the window against the anchor inside the editor, works out the
 * scroll range and registers the view with the window registry, which the destructor undoes. Later
 * calls read that layout shifted by mScroll: ItemRect and ItemAt for hit testing, ScrollBy,
 * ScrollIntoView and MoveHighlight for moving, Paint for drawing, and ChooseItem turns a named
 * choice into an injected click.
 */
#include "framework/graphics/popup_menu_view.h"

#include "framework/graphics/igraphics.h"

#include <algorithm>
#include <cmath>

namespace iplug::igraphics {

namespace {

constexpr IColor kMenuBackground{255, 248, 248, 246};
constexpr IColor kMenuBorder{255, 120, 120, 120};
constexpr IColor kMenuText{255, 20, 20, 20};
constexpr IColor kMenuDisabledText{255, 150, 150, 150};
constexpr IColor kMenuHover{255, 200, 215, 235};
constexpr float kCheckColumn = 22.f;
constexpr float kRightPadding = 14.f;

} // namespace

PopupMenuView::PopupMenuView(IGraphics& graphics, IControl& control, IPopupMenu& menu,
                             std::unique_ptr<IPopupMenu> owned, Purpose purpose, int valIdx,
                             const IRECT& anchor)
    : mGraphics(graphics), mControl(control), mMenu(menu), mOwnedMenu(std::move(owned)), mPurpose(purpose),
      mValIdx(valIdx), mOwner(graphics.GetWindow()) {
  const IText style(kTextSize, kMenuText, nullptr, EAlign::Near, EVAlign::Middle);
  // At least 80 pixels wide, else wide enough for the longest text plus the check column and
  // padding.
  float width = 80.f;
  float itemsHeight = 0.f;
  for (int i = 0; i < mMenu.NItems(); ++i) {
    const IPopupMenu::Item& item = *mMenu.GetItem(i);
    IRECT box;
    width = std::max(width, kCheckColumn + mGraphics.MeasureText(style, item.GetText().c_str(), box) +
                                kRightPadding);
    const float h = item.GetIsSeparator() ? kSeparatorHeight : kItemHeight;
    // Rects are built while the width still grows; they are rewritten with the final width once
    // the window is placed.
    mItemRects.push_back(IRECT{1.f, itemsHeight, width - 1.f, itemsHeight + h});
    itemsHeight += h;
  }
  const float winW = static_cast<float>(mGraphics.Width());
  const float winH = static_cast<float>(mGraphics.Height());
  // A list taller than the editor is shown in a window no taller than the editor, and scrolls; its view
  // between the arrows holds whole rows, so that no row is cut at either end.
  const bool scrolls = itemsHeight + 4.f > winH;
  // Unscrolled, 2 pixels of border padding sit above and below the items.
  float height = itemsHeight + 4.f;
  if (scrolls) {
    // E.g. a 300-pixel editor and 20 rows of 20 pixels (400 high) give floor(268 / 20) = 13 rows
    // and a 292-pixel window.
    const float rows = std::max(1.f, std::floor((winH - 2.f * kScrollArrowHeight) / kItemHeight));
    height = std::min(winH, 2.f * kScrollArrowHeight + rows * kItemHeight);
  }
  // Below the anchor when it fits, else above it, and always inside the editor.
  float top = anchor.B;
  if (top + height > winH && anchor.T - height >= 0.f) {
    top = anchor.T - height;
  }
  // Clamping after the flip keeps the window inside even when it fits neither below nor above the
  // anchor.
  top = std::clamp(top, 0.f, std::max(0.f, winH - height));
  const float left = std::clamp(anchor.L, 0.f, std::max(0.f, winW - width));
  mBounds = IRECT{left, top, left + width, top + height};
  for (IRECT& r : mItemRects) {
    r = IRECT{left + 1.f, r.T, left + width - 1.f, r.B};
  }
  mListTop = top + (scrolls ? kScrollArrowHeight : 2.f);
  // The furthest the list scrolls: the first row from which the rest of the list fits in the view.
  mMaxScroll = scrolls ? RowTopAtOrBelow(itemsHeight - (height - 2.f * kScrollArrowHeight)) : 0.f;
  // Registered once the geometry is set.
  platform::WindowRegistry::Instance().Add(this);
}

PopupMenuView::~PopupMenuView() {
  platform::WindowRegistry::Instance().Remove(this);
}

IRECT PopupMenuView::ListArea() const {
  // Without scrolling, the list is inset by the same 2 pixels as in the constructor.
  const float arrow = Scrolls() ? kScrollArrowHeight : 2.f;
  return IRECT{mBounds.L + 1.f, mBounds.T + arrow, mBounds.R - 1.f, mBounds.B - arrow};
}

IRECT PopupMenuView::ItemRect(int index) const {
  if (index < 0 || index >= static_cast<int>(mItemRects.size())) {
    return IRECT{};
  }
  const IRECT r = mItemRects[static_cast<std::size_t>(index)].GetTranslated(0.f, mListTop - mScroll);
  // A row is shown whole or not at all.
  return ListArea().Contains(r) ? r : IRECT{};
}

float PopupMenuView::RowTopAtOrBelow(float y) const {
  for (const IRECT& r : mItemRects) {
    if (r.T >= y) {
      return r.T;
    }
  }
  return mItemRects.empty() ? 0.f : mItemRects.back().T;
}

float PopupMenuView::NearestRowTop(float y) const {
  // Starts from 0, the first row's top; on a tie the earlier row wins because the comparison is
  // strict.
  float best = 0.f;
  for (const IRECT& r : mItemRects) {
    if (std::abs(r.T - y) < std::abs(best - y)) {
      best = r.T;
    }
  }
  return best;
}

int PopupMenuView::ItemAt(float x, float y) const {
  for (int i = 0; i < static_cast<int>(mItemRects.size()); ++i) {
    // Goes through ItemRect, so rows only partly shown do not take clicks.
    if (!mMenu.GetItem(i)->GetIsSeparator() && ItemRect(i).Contains(x, y)) {
      return i;
    }
  }
  return -1;
}

int PopupMenuView::ScrollArrowAt(float x, float y) const {
  if (!Scrolls() || !mBounds.Contains(x, y)) {
    return 0;
  }
  const IRECT list = ListArea();
  // Inside the bounds, above the list is the top arrow and at or below its bottom the lower one.
  return y < list.T ? -1 : y >= list.B ? 1 : 0;
}

void PopupMenuView::ScrollBy(float dy) {
  // The list stops only where a row starts at the top of the view; any move goes at least one row.
  float to = std::min(NearestRowTop(std::clamp(mScroll + dy, 0.f, mMaxScroll)), mMaxScroll);
  // E.g. rows 20 apart, mScroll 40, dy +5: the nearest row top is still 40, so the move goes on to
  // 60; dy -5 goes back to 20.
  if (to == mScroll && dy > 0.f) {
    to = std::min(RowTopAtOrBelow(mScroll + 1.f), mMaxScroll);
  } else if (to == mScroll && dy < 0.f) {
    // The last row top above the present offset is the previous row.
    for (const IRECT& r : mItemRects) {
      if (r.T < mScroll) {
        to = r.T;
      }
    }
  }
  mScroll = to;
}

void PopupMenuView::ScrollIntoView(int index) {
  if (index < 0 || index >= static_cast<int>(mItemRects.size())) {
    return;
  }
  const IRECT item = mItemRects[static_cast<std::size_t>(index)];
  const float visible = ListArea().H();
  if (item.T < mScroll) {
    mScroll = item.T;
  } else if (item.B > mScroll + visible) {
    // Scrolls down to the first row top that lets the item's bottom show, no further than the end.
    mScroll = std::min(RowTopAtOrBelow(item.B - visible), mMaxScroll);
  }
}

void PopupMenuView::HandleWheel(float d) {
  // One notch away from the user moves three rows up: ScrollBy(-60).
  ScrollBy(-d * kWheelStepItems * kItemHeight);
}

bool PopupMenuView::MoveHighlight(int virtualKey) {
  const int n = mMenu.NItems();
  const auto enabled = [this](int i) { return mMenu.GetItem(i)->GetEnabled(); };
  // With nothing highlighted yet, the arrows step from the present choice, as in any list that shows one;
  // at its end of the list they stay on it.
  int from = mHover;
  // Takes the first checked, enabled item as the starting point.
  for (int i = 0; i < n && from < 0; ++i) {
    from = mMenu.GetItem(i)->GetChecked() && enabled(i) ? i : -1;
  }
  int next = -1;
  switch (virtualKey) {
  case vk::kDown:
    for (int i = from + 1; i < n && next < 0; ++i) {
      next = enabled(i) ? i : -1;
    }
    break;
  case vk::kUp:
    // With no start, Up begins from the last item.
    for (int i = (from < 0 ? n : from) - 1; i >= 0 && next < 0; --i) {
      next = enabled(i) ? i : -1;
    }
    break;
  case vk::kHome:
    for (int i = 0; i < n && next < 0; ++i) {
      next = enabled(i) ? i : -1;
    }
    break;
  case vk::kEnd:
    for (int i = n - 1; i >= 0 && next < 0; --i) {
      next = enabled(i) ? i : -1;
    }
    break;
  default:
    return false;
  }
  // With nothing highlighted and no step possible, the start itself is highlighted, e.g. Down on a
  // checked last item highlights it; with a highlight already set, it stays.
  if (next < 0 && mHover < 0) {
    next = from;
  }
  if (next >= 0) {
    mHover = next;
    ScrollIntoView(next);
  }
  // Every navigation key is consumed, even when the highlight cannot move.
  return true;
}

void PopupMenuView::SetHover(int index) {
  mHover = index;
}

void PopupMenuView::Paint(IGraphics& g) const {
  g.FillRect(kMenuBackground, mBounds);
  g.DrawRect(kMenuBorder, mBounds.GetInset(0.5f));
  DrawContext& ctx = g.GetDrawContext();
  ctx.PushClip(ListArea());
  for (int i = 0; i < mMenu.NItems(); ++i) {
    if (ItemRect(i).Empty()) {
      continue;
    }
    const IPopupMenu::Item& item = *mMenu.GetItem(i);
    const IRECT r = mItemRects[static_cast<std::size_t>(i)].GetTranslated(0.f, mListTop - mScroll);
    if (item.GetIsSeparator()) {
      g.DrawLine(kMenuBorder, r.L + 4.f, r.MH(), r.R - 4.f, r.MH());
      continue;
    }
    if (i == mHover && item.GetEnabled()) {
      g.FillRect(kMenuHover, r);
    }
    // Titles are not enabled yet keep the normal text colour; only other disabled items are
    // greyed.
    const IText style(kTextSize, item.GetEnabled() || item.GetIsTitle() ? kMenuText : kMenuDisabledText,
                      nullptr, EAlign::Near, EVAlign::Middle);
    g.DrawText(style, item.GetText().c_str(), r.GetPadded(kCheckColumn, 0.f, 0.f, 0.f));
    if (item.GetChecked()) {
      // A check mark centred in the check column, drawn as two strokes.
      const float cx = r.L + 0.5f * kCheckColumn;
      const float cy = r.MH();
      g.DrawLine(kMenuText, cx - 5.f, cy, cx - 1.5f, cy + 4.f, nullptr, 1.5f);
      g.DrawLine(kMenuText, cx - 1.5f, cy + 4.f, cx + 5.f, cy - 4.f, nullptr, 1.5f);
    }
  }
  ctx.PopClip();
  // Arrows are drawn after the clip is popped, as they lie outside the list area.
  if (Scrolls()) {
    PaintScrollArrow(g, -1);
    PaintScrollArrow(g, 1);
  }
}

void PopupMenuView::PaintScrollArrow(IGraphics& g, int direction) const {
  const IRECT list = ListArea();
  const float cy = direction < 0 ? 0.5f * (mBounds.T + list.T) : 0.5f * (list.B + mBounds.B);
  const float cx = mBounds.MW();
  // Greyed at the end it cannot scroll past.
  const bool active = direction < 0 ? mScroll > 0.f : mScroll < mMaxScroll;
  const IColor color = active ? kMenuText : kMenuDisabledText;
  // direction -1 puts the tip 3 pixels above centre, pointing up; +1 points down.
  const float d = static_cast<float>(direction) * 3.f;
  g.DrawLine(color, cx - 5.f, cy - d, cx, cy + d, nullptr, 1.5f);
  g.DrawLine(color, cx, cy + d, cx + 5.f, cy - d, nullptr, 1.5f);
}

void PopupMenuView::Cancel() {
  mGraphics.DismissPopupMenu();
}

std::vector<std::string> PopupMenuView::ItemTexts() const {
  std::vector<std::string> out;
  for (int i = 0; i < mMenu.NItems(); ++i) {
    out.push_back(mMenu.GetItem(i)->GetText());
  }
  return out;
}

bool PopupMenuView::ChooseItem(const std::string& text, std::string& detail) {
  for (int i = 0; i < mMenu.NItems(); ++i) {
    const IPopupMenu::Item& item = *mMenu.GetItem(i);
    // Takes the first non-separator item with exactly this text.
    if (item.GetIsSeparator() || item.GetText() != text) {
      continue;
    }
    if (!item.GetEnabled()) {
      detail = "menu item '" + text + "' is disabled";
      return false;
    }
    // Scrolled into view first, since ItemRect is empty for a row not wholly shown.
    ScrollIntoView(i);
    const IRECT r = ItemRect(i);
    IMouseMod mod;
    mod.L = true;
    // A left-button press at the row's centre goes through the same input path as a real click;
    // true means only that it was sent.
    mGraphics.InjectMouse(EMouseAction::Down, r.MW(), r.MH(), mod);
    return true;
  }
  detail = "no menu item '" + text + "'";
  return false;
}

} // namespace iplug::igraphics
