#pragma once

// The main window's menu bar: the menu titles side by side; a press on a title asks for its menu. The
// menus themselves open elsewhere (over the editor), so the bar only reports which title and where.
// UI thread only.

#include <functional>
#include <string>
#include <vector>

#include "framework/graphics/icontrol.h"

namespace iplug::igraphics {

class IMenuBarControl final : public IControl {
public:
  // onOpen(title, left edge of the title in logical pixels).
  IMenuBarControl(const IRECT& bounds, std::vector<std::string> titles,
                  std::function<void(const std::string&, float)> onOpen);

  void Paint(IGraphics& g) override;
  void HandleMouseDown(float x, float y, const IMouseMod& mod) override;
  // The menu opened by this bar was closed; the choice goes to the handler given here.
  void HandleMenuChoice(IPopupMenu* menu) override;
  void SetMenuChoiceHandler(std::function<void(IPopupMenu*)> handler) { mOnChoice = std::move(handler); }

  // The title's box, or an empty box for an unknown title.
  IRECT TitleRect(const std::string& title) const;

  static constexpr float kTitleWidth = 54.f;

private:
  std::vector<std::string> mTitles;
  std::function<void(const std::string&, float)> mOnOpen;
  std::function<void(IPopupMenu*)> mOnChoice;
};

} // namespace iplug::igraphics
