// An open popup menu: drawn over the editor, taking all mouse input while open, and listed in the window
// registry as a menu window of the editor so that the automation driver can see, choose and cancel it.
// A menu taller than the editor scrolls: by the wheel, by the arrow keys (which move the highlight) and by
// scroll arrows at its ends, so every item stays reachable inside a host's embedded window. UI thread only.
#pragma once

#include "framework/graphics/popup_menu.h"
#include "framework/graphics/value_types.h"
#include "framework/platform/window.h"

#include <memory>
#include <vector>

namespace iplug::igraphics {

class IControl;
class IGraphics;

class PopupMenuView final : public platform::MenuWindow {
public:
  enum class Purpose { Menu, Context, Prompt };

  PopupMenuView(IGraphics& graphics, IControl& control, IPopupMenu& menu, std::unique_ptr<IPopupMenu> owned,
                Purpose purpose, int valIdx, const IRECT& anchor);
  ~PopupMenuView() override;

  const IRECT& Bounds() const { return mBounds; }
  // An item's rectangle on screen; empty unless the whole item is in view.
  IRECT ItemRect(int index) const;
  // The visible, non-separator item under the point, or -1.
  int ItemAt(float x, float y) const;
  // -1 on the scroll arrow at the top, +1 on the one at the bottom, 0 elsewhere (and when not scrolling).
  int ScrollArrowAt(float x, float y) const;
  bool Scrolls() const { return mMaxScroll > 0.f; }
  float ScrollOffset() const { return mScroll; }
  // Moves the list by about dy pixels of content (positive shows later items), within its ends, to where a
  // row starts at the top of the view; a move never stays put while there is room to go.
  void ScrollBy(float dy);
  // Scrolls as little as needed for the whole item to be visible.
  void ScrollIntoView(int index);
  // The wheel over the menu: d in notches, positive (away from the user) shows earlier items.
  void HandleWheel(float d);
  // Up/Down move the highlight over the enabled items (with none highlighted yet, from the checked one),
  // Home/End jump to the first/last one. False for other keys.
  bool MoveHighlight(int virtualKey);
  int Hover() const { return mHover; }
  IControl& Control() const { return mControl; }
  IPopupMenu& Menu() const { return mMenu; }
  Purpose GetPurpose() const { return mPurpose; }
  int ValIdx() const { return mValIdx; }
  void SetHover(int index);
  void Paint(IGraphics& g) const;

  // platform::MenuWindow
  const platform::TopLevel* Owner() const override { return mOwner; }
  bool IsVisible() const override { return true; }
  std::string Title() const override { return mMenu.GetTitle(); }
  void Cancel() override;
  void OwnerClosing() override { mOwner = nullptr; }
  std::vector<std::string> ItemTexts() const override;
  bool ChooseItem(const std::string& text, std::string& detail) override;

  static constexpr float kItemHeight = 20.f;
  static constexpr float kSeparatorHeight = 7.f;
  static constexpr float kTextSize = 13.f;
  static constexpr float kScrollArrowHeight = 16.f;
  static constexpr float kWheelStepItems = 3.f;

private:
  IGraphics& mGraphics;
  IControl& mControl;
  IPopupMenu& mMenu;
  std::unique_ptr<IPopupMenu> mOwnedMenu;
  Purpose mPurpose;
  int mValIdx;
  const platform::TopLevel* mOwner;
  IRECT ListArea() const;
  // The top of the first row that starts at or below y in list coordinates (the last row's when none).
  float RowTopAtOrBelow(float y) const;
  float NearestRowTop(float y) const;
  void PaintScrollArrow(IGraphics& g, int direction) const;

  IRECT mBounds;
  std::vector<IRECT> mItemRects; // in list coordinates: y from 0 at the first item, before scrolling
  float mListTop = 0.f;          // where the list's y = 0 lands on screen when not scrolled
  float mScroll = 0.f;
  float mMaxScroll = 0.f;
  int mHover = -1;
};

} // namespace iplug::igraphics
