// An open popup menu: drawn over the editor, taking all mouse input while open, and listed in the window
// registry as a menu window of the editor so that the automation driver can see, choose and cancel it.
// UI thread only.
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
  IRECT ItemRect(int index) const;
  int ItemAt(float x, float y) const;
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

private:
  IGraphics& mGraphics;
  IControl& mControl;
  IPopupMenu& mMenu;
  std::unique_ptr<IPopupMenu> mOwnedMenu;
  Purpose mPurpose;
  int mValIdx;
  const platform::TopLevel* mOwner;
  IRECT mBounds;
  std::vector<IRECT> mItemRects;
  int mHover = -1;
};

} // namespace iplug::igraphics
