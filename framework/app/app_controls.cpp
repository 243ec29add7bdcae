/*
 * Implements the button and the choice box. Each paints itself from its own state, and its mouse
 * handlers change that state, ask for a repaint and then run the stored callback. The choice box's
 * click builds its popup afresh from the items and hands it to the UI, whose answer comes back
 * through HandleMenuChoice.
 */
#include "framework/app/app_controls.h"

#include <algorithm>

#include "framework/graphics/igraphics.h"

namespace iplug::igraphics {

namespace {

// Colours shared by both controls; kFacePressed replaces kFace while a button is held down.
constexpr IColor kFace{255, 236, 236, 232};
constexpr IColor kFacePressed{255, 205, 212, 224};
constexpr IColor kEdge{255, 120, 120, 120};
constexpr IColor kInk{255, 20, 20, 20};
constexpr IColor kDisabledInk{255, 110, 110, 110};
constexpr float kTextSize = 13.f;

} // namespace

IAppButtonControl::IAppButtonControl(const IRECT& bounds, std::string label, std::function<void()> onClick)
    : IControl(bounds), mLabel(std::move(label)), mOnClick(std::move(onClick)) {}

void IAppButtonControl::Paint(IGraphics& g) {
  g.FillRoundRect(mPressed ? kFacePressed : kFace, mRECT, 3.f);
  g.DrawRoundRect(kEdge, mRECT.GetInset(0.5f), 3.f);
  g.DrawText(IText(kTextSize, kInk), mLabel.c_str(), mRECT);
}

void IAppButtonControl::HandleMouseDown(float, float, const IMouseMod&) {
  mPressed = true;
  SetDirty(false);
}

void IAppButtonControl::HandleMouseUp(float x, float y, const IMouseMod&) {
  // The action fires only if the press began on this button and the release lands inside its
  // bounds, so dragging off before letting go cancels the click.
  const bool inside = mPressed && mRECT.Contains(x, y);
  mPressed = false;
  SetDirty(false);
  if (inside && mOnClick) {
    mOnClick();
  }
}

IAppChoiceControl::IAppChoiceControl(const IRECT& bounds, std::function<void(int)> onChoose)
    : IControl(bounds), mOnChoose(std::move(onChoose)) {}

void IAppChoiceControl::SetItems(std::vector<std::string> items, int selected) {
  mItems = std::move(items);
  // An out-of-range index goes to the nearest item: with three items, 7 gives 2 and -1 gives 0. An
  // empty list gives -1, which GetSelectedText turns into an empty string.
  mSelected = mItems.empty() ? -1 : std::clamp(selected, 0, static_cast<int>(mItems.size()) - 1);
  SetDirty(false);
}

std::string IAppChoiceControl::GetSelectedText() const {
  return mSelected >= 0 ? mItems[static_cast<std::size_t>(mSelected)] : std::string();
}

void IAppChoiceControl::Paint(IGraphics& g) {
  g.FillRect(COLOR_WHITE, mRECT);
  g.DrawRect(kEdge, mRECT.GetInset(0.5f));
  const IRECT textArea = mRECT.GetPadded(6.f, 0.f, -20.f, 0.f);
  g.DrawText(IText(kTextSize, IsDisabled() ? kDisabledInk : kInk, nullptr, EAlign::Near),
             GetSelectedText().c_str(), textArea);
  // A small V, 8 px wide and 4 px tall, centred 10 px inside the right edge.
  const float cx = mRECT.R - 10.f;
  const float cy = mRECT.MH();
  g.DrawLine(kInk, cx - 4.f, cy - 2.f, cx, cy + 2.f);
  g.DrawLine(kInk, cx, cy + 2.f, cx + 4.f, cy - 2.f);
}

void IAppChoiceControl::HandleMouseDown(float, float, const IMouseMod&) {
  // With no items there is nothing to choose, so no popup opens.
  if (mItems.empty()) {
    return;
  }
  // Rebuilt on every click so the popup shows the items as they are after any SetItems since the
  // last click.
  mMenu.Clear();
  for (std::size_t i = 0; i < mItems.size(); ++i) {
    mMenu.AddItem(mItems[i],
                  static_cast<int>(i) == mSelected ? IPopupMenu::Item::kChecked : IPopupMenu::Item::kNoFlags);
  }
  GetUI()->CreatePopupMenu(*this, mMenu, mRECT);
}

void IAppChoiceControl::HandleMenuChoice(IPopupMenu* menu) {
  // A dismissed popup arrives as null or a negative index and leaves the selection and the
  // callback untouched.
  if (menu == nullptr || menu->GetChosenItemIdx() < 0) {
    return;
  }
  mSelected = menu->GetChosenItemIdx();
  SetDirty(false);
  if (mOnChoose) {
    mOnChoose(mSelected);
  }
}

} // namespace iplug::igraphics
