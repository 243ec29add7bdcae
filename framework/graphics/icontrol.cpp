/*
 * Base control keeping one or more (parameter, value) slots, with each stored value clamped into
 * 0..1 and out-of-range slot indices read as 0 or ignored. Input handlers do nothing unless
 * overridden. SetDirty is the way out: it asks the owning IGraphics for a frame and, when told to
 * trigger the action, sends values to the delegate, updates peer controls and runs the action
 * callback.
 */
#include "framework/graphics/icontrol.h"

#include "framework/graphics/igraphics.h"
#include "framework/graphics/param_facts.h"

#include <algorithm>

namespace iplug::igraphics {

IControl::IControl(const IRECT& bounds, int paramIdx, IActionFunction action)
    : mRECT(bounds), mTargetRECT(bounds), mAction(std::move(action)) {
  mVals.push_back({paramIdx, 0.0});
}

IControl::IControl(const IRECT& bounds, std::initializer_list<int> params, IActionFunction action)
    : mRECT(bounds), mTargetRECT(bounds), mAction(std::move(action)) {
  for (int p : params) {
    mVals.push_back({p, 0.0});
  }
  // An empty list still gets one slot, so NVals is at least 1 with either constructor.
  if (mVals.empty()) {
    mVals.push_back({kNoParameter, 0.0});
  }
}

void IControl::HandleMouseDown(float, float, const IMouseMod&) {}
void IControl::HandleMouseUp(float, float, const IMouseMod&) {}
void IControl::HandleMouseDrag(float, float, float, float, const IMouseMod&) {}
void IControl::HandleDoubleClick(float, float, const IMouseMod&) {}
void IControl::HandleWheel(float, float, const IMouseMod&, float) {}
void IControl::HandleTouchCancel(float, float, const IMouseMod&) {}
bool IControl::HandleKeyDown(float, float, const IKeyPress&) {
  // False reports the key as unused.
  return false;
}
void IControl::BuildContextMenu(IPopupMenu&) {}
void IControl::HandleContextChoice(int) {}
void IControl::HandleMenuChoice(IPopupMenu*) {}

bool IControl::NeedsRedraw() {
  return mDirty;
}

std::chrono::steady_clock::time_point IControl::RedrawDeadline() const {
  // The latest time point stands for no deadline of this control's own.
  return std::chrono::steady_clock::time_point::max();
}

void IControl::ApplyHostValue(double value, int valIdx) {
  if (IsCaptured()) {
    return; // the press owns the value until release
  }
  // Compared with the stored, clamped value; SetDirty(false) repaints without sending the value
  // back to the delegate or running the action.
  if (GetValue(valIdx) != value) {
    SetValue(value, valIdx);
    SetDirty(false);
  }
}

void IControl::ApplyTypedValue(double value, int valIdx) {
  // Compared after clamping, so typing 1.3 into a control already at 1.0 sends nothing.
  if (GetValue(valIdx) != std::clamp(value, 0.0, 1.0)) {
    SetValue(value, valIdx);
    SetDirty(true, valIdx);
  }
}

std::string IControl::GetValueEntryText(int valIdx) const {
  const IParam* param = FindParam(GetDelegate(), GetParamIdx(valIdx));
  return param ? param->GetDisplayText() : std::string();
}

std::optional<double> IControl::ParseValueEntry(const std::string& text, int valIdx) const {
  const IParam* param = FindParam(GetDelegate(), GetParamIdx(valIdx));
  if (!param) {
    return std::nullopt;
  }
  const std::optional<double> plain = param->ParseText(text);
  // Empty when there is no parameter or the text does not parse.
  return plain ? std::optional<double>(param->ToNormalized(*plain)) : std::nullopt;
}

void IControl::SetValueToDefault(int valIdx) {
  for (int i = 0; i < NVals(); ++i) {
    // kNoValIdx resets every slot; slots without a parameter keep their value.
    if (valIdx != kNoValIdx && i != valIdx) {
      continue;
    }
    if (const IParam* param = FindParam(GetDelegate(), GetParamIdx(i))) {
      SetValue(param->GetDefaultNormalized(), i);
    }
  }
  // Runs even when nothing was reset, sending the current value of each selected slot.
  SetDirty(true, valIdx);
}

double IControl::GetValue(int valIdx) const {
  return valIdx >= 0 && valIdx < NVals() ? mVals[static_cast<std::size_t>(valIdx)].value : 0.0;
}

void IControl::SetValue(double value, int valIdx) {
  if (valIdx >= 0 && valIdx < NVals()) {
    // Clamped on every write: 1.5 stores 1.0 and -0.2 stores 0.0.
    mVals[static_cast<std::size_t>(valIdx)].value = std::clamp(value, 0.0, 1.0);
  }
}

int IControl::GetParamIdx(int valIdx) const {
  return valIdx >= 0 && valIdx < NVals() ? mVals[static_cast<std::size_t>(valIdx)].paramIdx : kNoParameter;
}

void IControl::SetParamIdx(int paramIdx, int valIdx) {
  if (valIdx >= 0 && valIdx < NVals()) {
    mVals[static_cast<std::size_t>(valIdx)].paramIdx = paramIdx;
  }
}

int IControl::LinkedValIdx(int paramIdx) const {
  for (int i = 0; i < NVals(); ++i) {
    // The first matching slot wins; a negative paramIdx never matches.
    if (paramIdx >= 0 && mVals[static_cast<std::size_t>(i)].paramIdx == paramIdx) {
      return i;
    }
  }
  return kNoValIdx;
}

void IControl::SetDirtyPart(const IRECT& part) {
  const IRECT inside = part.Intersect(mRECT);
  // A part wholly outside the control is dropped; mDirty is not set, only the part is recorded.
  if (inside.Empty()) {
    return;
  }
  mDirtyParts.push_back(inside);
  if (mGraphics) {
    mGraphics->RequestFrame();
  }
}

void IControl::SetDirty(bool triggerAction, int valIdx) {
  mDirty = true;
  if (mGraphics) {
    mGraphics->RequestFrame();
  }
  if (!triggerAction) {
    return;
  }
  Plugin* delegate = GetDelegate();
  for (int i = 0; i < NVals(); ++i) {
    if (valIdx != kNoValIdx && i != valIdx) {
      continue;
    }
    const int p = GetParamIdx(i);
    // Slots without a parameter send nothing and update no peers.
    if (p < 0) {
      continue;
    }
    // An index past the delegate's count is not sent, but peer controls still follow it.
    if (delegate && p < delegate->NParams()) {
      delegate->SendValueFromEditor(p, GetValue(i));
    }
    if (mGraphics) {
      mGraphics->UpdatePeerControls(this, i);
    }
  }
  // Runs once after all slots, even when none of them had a parameter.
  if (mAction) {
    mAction(this);
  }
}

void IControl::SetRECT(const IRECT& r) {
  if (mGraphics) {
    mGraphics->InvalidateControlArea(*this); // the old area must be repainted too
  }
  mRECT = r;
  OnResize();
  mDirty = true;
  if (mGraphics) {
    mGraphics->RequestFrame();
  }
}

void IControl::SetTargetAndDrawRECTs(const IRECT& r) {
  mTargetRECT = r;
  SetRECT(r);
}

void IControl::Hide(bool hide) {
  // Only a shown control going hidden invalidates its area, so what it covered is repainted
  // without it.
  if (hide && !mHidden && mGraphics) {
    mGraphics->InvalidateControlArea(*this);
  }
  mHidden = hide;
  SetDirty(false);
}

void IControl::SetDisabled(bool disabled) {
  mDisabled = disabled;
  SetDirty(false);
}

Plugin* IControl::GetDelegate() const {
  return mGraphics ? mGraphics->GetDelegate() : nullptr;
}

bool IControl::IsCaptured() const {
  if (!mGraphics) {
    return false;
  }
  // A capture by any touch counts.
  for (const auto& [touch, capture] : mGraphics->mCaptures) {
    if (capture.control == this) {
      return true;
    }
  }
  return false;
}

void IControl::PromptUserInput(int valIdx) {
  if (mGraphics) {
    mGraphics->PromptUserInput(*this, valIdx, mRECT);
  }
}

} // namespace iplug::igraphics
