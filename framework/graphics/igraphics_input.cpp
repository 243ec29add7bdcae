// The input side of IGraphics: hit testing, captures and host gestures around presses, double clicks,
// the context menu, wheel, keys and touch cancel, with open menus and the text entry served first.
#include "framework/graphics/igraphics.h"

#include "framework/graphics/param_facts.h"
#include "framework/graphics/popup_menu_view.h"
#include "framework/graphics/text_entry.h"

namespace iplug::igraphics {

// --- input -------------------------------------------------------------------------------------------

IControl* IGraphics::HitTest(float x, float y) const {
  for (auto it = mControls.rbegin(); it != mControls.rend(); ++it) {
    IControl& c = **it;
    if (c.IsHidden() || c.GetIgnoreMouse() || (c.IsDisabled() && !c.GetMouseEventsWhenDisabled())) {
      continue;
    }
    if (c.GetTargetRECT().Contains(x, y)) {
      return &c;
    }
  }
  return nullptr;
}

void IGraphics::BeginGestures(IControl& control) {
  for (int i = 0; i < control.NVals(); ++i) {
    if (FindParam(mDelegate, control.GetParamIdx(i))) {
      mDelegate->BeginEditFromEditor(control.GetParamIdx(i));
    }
  }
}

void IGraphics::EndGestures(IControl& control) {
  for (int i = 0; i < control.NVals(); ++i) {
    if (FindParam(mDelegate, control.GetParamIdx(i))) {
      mDelegate->EndEditFromEditor(control.GetParamIdx(i));
    }
  }
}

void IGraphics::PressControl(IControl* control, float x, float y, const IMouseMod& mod) {
  Capture& capture = mCaptures[mod.touchId];
  capture = Capture{control, x, y, true};
  BeginGestures(*control);
  control->HandleMouseDown(x, y, mod);
}

void IGraphics::InjectMouse(EMouseAction action, float x, float y, const IMouseMod& mod, int clicks) {
  RequestFrame(); // input may change what controls show without marking them dirty
  if (action == EMouseAction::Move || action == EMouseAction::Drag) {
    mMouseX = x;
    mMouseY = y;
  }
  // The release of the press that opened a menu still reaches its control, so that the press's
  // capture and gestures end.
  const bool releasesCapture = action == EMouseAction::Up && mCaptures.count(mod.touchId) > 0;
  if (mPopup && !releasesCapture) {
    // An open menu takes all mouse input; a press outside it dismisses it and is used up.
    const int item = mPopup->ItemAt(x, y);
    if (action == EMouseAction::Move || action == EMouseAction::Drag) {
      mPopup->SetHover(item);
      InvalidateOverlay(mPopup->Bounds());
    } else if (action == EMouseAction::Down) {
      if (!mPopup->Bounds().Contains(x, y)) {
        // The second press of a double click on the control that opened the menu leaves it open: a
        // double click opens a menu as a click does.
        if (clicks >= 2 && HitTest(x, y) == &mPopup->Control()) {
          return;
        }
        ClosePopup(-1);
      } else if (const int arrow = mPopup->ScrollArrowAt(x, y); arrow != 0) {
        // A press on a scroll arrow turns a page, keeping one item of the last page in view.
        const IRECT area = mPopup->Bounds();
        mPopup->ScrollBy(static_cast<float>(arrow) *
                         (area.H() - 2.f * PopupMenuView::kScrollArrowHeight - PopupMenuView::kItemHeight));
        InvalidateOverlay(area);
      } else if (item >= 0 && mPopup->Menu().GetItem(item)->GetEnabled()) {
        ClosePopup(item);
      }
    }
    return;
  }

  switch (action) {
  case EMouseAction::Move:
    return;
  case EMouseAction::Down: {
    mMouseX = x;
    mMouseY = y;
    if (mTextEntry && !mTextEntry->Bounds().Contains(x, y)) {
      CloseTextEntry(true);
      if (mTextEntry) {
        return; // its text could not be read: the field stays, saying so, and the press is used up
      }
    } else if (mTextEntry) {
      return; // presses inside the field belong to it
    }
    if (mCaptures.count(mod.touchId)) {
      return; // a second press of the same pointer without a release
    }
    IControl* control = HitTest(x, y);
    if (!control) {
      return;
    }
    if (mod.R) {
      if (control->GetParamIdx(0) >= 0) {
        ShowContextMenu(*control, x, y);
      } else {
        mCaptures[mod.touchId] = Capture{control, x, y, false};
        control->HandleMouseDown(x, y, mod);
      }
      return;
    }
    if (!control->GetWantsMultiTouch()) {
      for (const auto& [touch, capture] : mCaptures) {
        if (capture.control == control) {
          return; // already held by another touch
        }
      }
    }
    // The press's click count decides, never its timing here: the window layer counts real presses, and
    // a synthetic press keeps the count it was sent with (two single presses in a row stay two presses).
    if (clicks >= 2 && !control->GetDblAsSingleClick()) {
      control->HandleDoubleClick(x, y, mod);
      return;
    }
    PressControl(control, x, y, mod);
    return;
  }
  case EMouseAction::Drag: {
    auto it = mCaptures.find(mod.touchId);
    if (it == mCaptures.end()) {
      return;
    }
    const float dX = x - it->second.lastX;
    const float dY = y - it->second.lastY;
    it->second.lastX = x;
    it->second.lastY = y;
    it->second.control->HandleMouseDrag(x, y, dX, dY, mod);
    return;
  }
  case EMouseAction::Up: {
    auto it = mCaptures.find(mod.touchId);
    if (it == mCaptures.end()) {
      return; // also the release after a double click, which captured nothing
    }
    const Capture capture = it->second;
    mCaptures.erase(it);
    capture.control->HandleMouseUp(x, y, mod);
    if (capture.gestures) {
      EndGestures(*capture.control);
    }
    return;
  }
  }
}

void IGraphics::InjectWheel(float x, float y, const IMouseMod& mod, float d) {
  RequestFrame(); // input may change what controls show without marking them dirty
  mMouseX = x;
  mMouseY = y;
  if (mPopup) {
    if (mPopup->Bounds().Contains(x, y)) {
      mPopup->HandleWheel(d);
      mPopup->SetHover(mPopup->ItemAt(x, y));
      InvalidateOverlay(mPopup->Bounds());
    }
    return;
  }
  if (IControl* control = HitTest(x, y)) {
    control->HandleWheel(x, y, mod, d);
  }
}

bool IGraphics::InjectKey(const IKeyPress& key) {
  RequestFrame(); // input may change what controls show without marking them dirty
  if (mTextEntry) {
    switch (mTextEntry->HandleKey(key)) {
    case TextEntry::KeyResult::Commit:
      CloseTextEntry(true);
      break;
    case TextEntry::KeyResult::Cancel:
      CloseTextEntry(false);
      break;
    case TextEntry::KeyResult::Used:
      InvalidateOverlay(mTextEntry->PaintedArea());
      break;
    }
    return true;
  }
  if (mPopup) {
    const int hover = mPopup->Hover();
    if (key.VK == vk::kEscape) {
      ClosePopup(-1);
    } else if (key.VK == vk::kReturn && hover >= 0 && mPopup->Menu().GetItem(hover)->GetEnabled()) {
      ClosePopup(hover);
    } else if (mPopup->MoveHighlight(key.VK)) {
      InvalidateOverlay(mPopup->Bounds());
    }
    return true;
  }
  if (IControl* control = HitTest(mMouseX, mMouseY)) {
    return control->HandleKeyDown(mMouseX, mMouseY, key);
  }
  return false;
}

bool IGraphics::InjectChar(const std::string& utf8) {
  RequestFrame(); // input may change what controls show without marking them dirty
  if (!mTextEntry) {
    return false;
  }
  mTextEntry->InsertText(utf8);
  InvalidateOverlay(mTextEntry->PaintedArea());
  return true;
}

void IGraphics::InjectTouchCancel(float x, float y, const IMouseMod& mod) {
  RequestFrame(); // input may change what controls show without marking them dirty
  auto it = mCaptures.find(mod.touchId);
  if (it == mCaptures.end()) {
    return;
  }
  IControl* control = it->second.control;
  mCaptures.erase(it);
  control->HandleTouchCancel(x, y, mod);
}

void IGraphics::InjectMouseLeave() {
  mMouseX = -1.f;
  mMouseY = -1.f;
}

void IGraphics::DismissKeyboardOverlays() {
  RequestFrame();
  if (mPopup) {
    ClosePopup(-1);
  }
  if (mTextEntry) {
    CloseTextEntry(false);
  }
}

void IGraphics::ReleaseCapture(const IControl& control) {
  std::erase_if(mCaptures, [&control](const auto& entry) { return entry.second.control == &control; });
}

IControl* IGraphics::GetCapturedControl(std::uint64_t touchId) const {
  auto it = mCaptures.find(touchId);
  return it == mCaptures.end() ? nullptr : it->second.control;
}

} // namespace iplug::igraphics
