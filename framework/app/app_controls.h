#pragma once

// The two small controls the standalone program's windows need beyond the stock ones: a push button and a
// choice box that opens a popup menu of its items. UI thread only.

#include <functional>
#include <string>
#include <vector>

#include "framework/graphics/icontrol.h"
#include "framework/graphics/popup_menu.h"

namespace iplug::igraphics {

// A labelled push button; the action runs when a press is released over it.
class IAppButtonControl final : public IControl {
public:
  IAppButtonControl(const IRECT& bounds, std::string label, std::function<void()> onClick);

  void Paint(IGraphics& g) override;
  void HandleMouseDown(float x, float y, const IMouseMod& mod) override;
  void HandleMouseUp(float x, float y, const IMouseMod& mod) override;
  const std::string& GetLabel() const { return mLabel; }

private:
  std::string mLabel;
  std::function<void()> mOnClick;
  bool mPressed = false;
};

// Shows the chosen item; a click opens a popup of all items (the chosen one checked), and a choice runs
// the callback with the new index.
class IAppChoiceControl final : public IControl {
public:
  IAppChoiceControl(const IRECT& bounds, std::function<void(int)> onChoose);

  // Replaces the items; `selected` is clamped into them (-1 with no items). Does not run the callback.
  void SetItems(std::vector<std::string> items, int selected);
  int GetSelected() const { return mSelected; }
  std::string GetSelectedText() const;
  const std::vector<std::string>& GetItems() const { return mItems; }

  void Paint(IGraphics& g) override;
  void HandleMouseDown(float x, float y, const IMouseMod& mod) override;
  void HandleMenuChoice(IPopupMenu* menu) override;

private:
  std::vector<std::string> mItems;
  int mSelected = -1;
  std::function<void(int)> mOnChoose;
  IPopupMenu mMenu;
};

} // namespace iplug::igraphics
