/*
 * Implements input handling and drawing for the stock controls. The knob base keeps its own drag
 * value from mouse down, adds each vertical drag scaled by the drag bounds' height, the gearing
 * and the fine factor, and clamps it. It then sets the control to that value snapped to the
 * parameter's steps; the wheel moves one step or one hundredth. The slider lays out its label,
 * value and track rectangles in OnResize, and Paint and HandleRect read them, so any change to
 * style or size must pass through OnResize before painting. The text label can measure its string
 * through the UI to fit its rectangle.
 */
#include "framework/graphics/stock_controls.h"

#include "framework/graphics/igraphics.h"
#include "framework/graphics/param_facts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace iplug::igraphics {

namespace {

// Returns 0 when FindParam finds no parameter for the index, which every caller here treats as
// continuous.
int StepCount(const IControl& c, int valIdx) {
  const IParam* param = FindParam(c.GetDelegate(), c.GetParamIdx(valIdx));
  return param ? ParamStepCount(*param) : 0;
}

// Shift or Ctrl give a tenth of the normal movement: a drag worth 0.2 moves 0.02.
double FineFactor(const IMouseMod& mod) {
  return (mod.S || mod.C) ? 0.1 : 1.0;
}

} // namespace

// --- IKnobControlBase --------------------------------------------------------------------------------

double IKnobControlBase::ConstrainToSteps(double value) const {
  const int steps = StepCount(*this, 0);
  // With fewer than two steps there is no grid to snap to, and this also keeps steps - 1 from
  // being zero below.
  if (steps < 2) {
    return value;
  }
  // With 5 steps the grid is 0, 0.25, 0.5, 0.75, 1: a value of 0.6 gives round(2.4) / 4 = 0.5.
  const double n = steps - 1;
  return std::round(value * n) / n;
}

void IKnobControlBase::HandleMouseDown(float, float, const IMouseMod&) {
  mMouseDown = true;
  // Drags accumulate here unsnapped, so small moves on a stepped parameter add up until they cross
  // a step instead of being rounded away each time.
  mMouseDragValue = GetValue();
  if (mHideCursorOnDrag && GetUI()) {
    GetUI()->HideMouseCursor(true);
  }
}

void IKnobControlBase::HandleMouseUp(float, float, const IMouseMod&) {
  if (mHideCursorOnDrag && GetUI()) {
    GetUI()->HideMouseCursor(false);
  }
  mMouseDown = false;
  SetDirty(false);
}

void IKnobControlBase::HandleMouseDrag(float, float, float, float dY, const IMouseMod& mod) {
  const IRECT bounds = DragBounds();
  // T minus B is negative for an upright rectangle, so an upward drag (negative dY) raises the
  // value: height 100, gearing 4, dY -10 gives 0.025.
  const double travel = static_cast<double>(bounds.T - bounds.B);
  // A zero height or gearing would divide by zero.
  if (travel == 0.0 || mGearing == 0.0) {
    return;
  }
  // Upwards (dY < 0) over the bounds' height times the gearing turns the knob from 0 to 1.
  mMouseDragValue += static_cast<double>(dY) / travel / mGearing * FineFactor(mod);
  // Clamping the accumulator, not just the value set, makes a drag past either end respond as soon
  // as it turns back.
  mMouseDragValue = std::clamp(mMouseDragValue, 0.0, 1.0);
  SetValue(ConstrainToSteps(mMouseDragValue));
  SetDirty(true);
}

void IKnobControlBase::HandleWheel(float, float, const IMouseMod&, float d) {
  const int steps = StepCount(*this, 0);
  double value = GetValue();
  if (steps >= 2) {
    const double n = steps - 1;
    const double direction = d > 0.f ? 1.0 : (d < 0.f ? -1.0 : 0.0);
    // Adding one step before rounding lands an off-grid value on the grid: with 5 steps, 0.6
    // wheeled up gives round(3.4) / 4 = 0.75; d of zero only snaps.
    value = std::round(value * n + direction) / n;
  } else {
    // A continuous value moves a hundredth of the range per wheel unit.
    value += 0.01 * static_cast<double>(d);
  }
  SetValue(std::clamp(value, 0.0, 1.0));
  SetDirty(true);
}

// --- IVSliderControl ---------------------------------------------------------------------------------

// The handle follows the pointer along the track, so a gearing has nothing to scale; the parameter stays
// for callers written against the knob's signature.
IVSliderControl::IVSliderControl(const IRECT& bounds, int paramIdx, const char* label, const IVStyle& style,
                                 bool valueIsEditable, EDirection dir, [[maybe_unused]] double gearing,
                                 float handleSize, float trackSize, bool handleInsideTrack,
                                 float handleXOffset, float handleYOffset)
    : IControl(bounds, paramIdx), mLabel(label ? label : ""), mStyle(style),
      mValueIsEditable(valueIsEditable), mDirection(dir), mHandleSize(handleSize), mTrackSize(trackSize),
      mHandleInsideTrack(handleInsideTrack), mHandleXOffset(handleXOffset), mHandleYOffset(handleYOffset) {
  DisablePrompt(!valueIsEditable);
  mText = style.valueText;
  // The rectangles are laid out now because Paint and HandleRect read them before any resize
  // arrives.
  OnResize();
}

void IVSliderControl::SetStyle(const IVStyle& style) {
  mStyle = style;
  mText = style.valueText;
  OnResize();
  SetDirty(false);
}

void IVSliderControl::OnResize() {
  // Only the drawing layout follows the rectangle; the target rectangle stays where it was set.
  IRECT r = mRECT;
  mLabelRect = IRECT{};
  mValueRect = IRECT{};
  // The label takes its text size plus 4 from the top: size 14 takes 18 pixels.
  if (mStyle.showLabel && !mLabel.empty()) {
    const float h = mStyle.labelText.size + 4.f;
    mLabelRect = IRECT{r.L, r.T, r.R, r.T + h};
    r.T += h;
  }
  if (mStyle.showValue) {
    const float h = mStyle.valueText.size + 4.f;
    mValueRect = IRECT{r.L, r.B - h, r.R, r.B};
    r.B -= h;
  }
  // HandleRect uses mHandleSize as half the handle's side, so this pad keeps a handle centred at
  // either end of the track inside the control.
  const float pad = mHandleInsideTrack ? 0.f : mHandleSize;
  if (mDirection == EDirection::Horizontal) {
    mTrackRect = IRECT{r.L + pad, r.MH() - 0.5f * mTrackSize, r.R - pad, r.MH() + 0.5f * mTrackSize};
  } else {
    mTrackRect = IRECT{r.MW() - 0.5f * mTrackSize, r.T + pad, r.MW() + 0.5f * mTrackSize, r.B - pad};
  }
}

float IVSliderControl::TrackLength() const {
  return mDirection == EDirection::Horizontal ? mTrackRect.W() : mTrackRect.H();
}

IRECT IVSliderControl::HandleRect() const {
  const float v = static_cast<float>(GetValue());
  float cx = mTrackRect.MW();
  float cy = mTrackRect.MH();
  if (mDirection == EDirection::Horizontal) {
    cx = mTrackRect.L + v * mTrackRect.W();
  } else {
    // A vertical track grows upwards: value 0 sits on its bottom edge, 1 on its top.
    cy = mTrackRect.B - v * mTrackRect.H();
  }
  cx += mHandleXOffset;
  cy += mHandleYOffset;
  return IRECT{cx - mHandleSize, cy - mHandleSize, cx + mHandleSize, cy + mHandleSize};
}

void IVSliderControl::Paint(IGraphics& g) {
  const IColor& bg = mStyle.GetColor(kBG);
  // The default style's transparent background is skipped rather than drawn.
  if (bg.A > 0) {
    g.FillRect(bg, mRECT);
  }
  if (!mLabelRect.Empty()) {
    g.DrawText(mStyle.labelText, mLabel.c_str(), mLabelRect);
  }
  g.FillRect(mStyle.GetColor(kSH), mTrackRect);
  IRECT filled = mTrackRect;
  const float v = static_cast<float>(GetValue());
  if (mDirection == EDirection::Horizontal) {
    filled.R = filled.L + v * filled.W();
  } else {
    filled.T = filled.B - v * filled.H();
  }
  g.FillRect(mStyle.GetColor(kX1), filled);
  const IRECT handle = HandleRect();
  if (mStyle.drawShadows) {
    g.FillCircle(mStyle.GetColor(kSH), handle.MW() + mStyle.shadowOffset, handle.MH() + mStyle.shadowOffset,
                 0.5f * handle.W());
  }
  g.FillCircle(mStyle.GetColor(kFG), handle.MW(), handle.MH(), 0.5f * handle.W());
  g.DrawCircle(mStyle.GetColor(kFR), handle.MW(), handle.MH(), 0.5f * handle.W(), nullptr,
               mStyle.frameThickness);
  if (!mValueRect.Empty()) {
    std::string text;
    // With a parameter the text is its display text; without one, the normalized value with two
    // decimals.
    if (const IParam* param = FindParam(GetDelegate(), GetParamIdx())) {
      text = param->GetDisplayText();
    } else {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.2f", GetValue());
      text = buf;
    }
    g.DrawText(mStyle.valueText, text.c_str(), mValueRect);
  }
}

void IVSliderControl::HandleMouseDown(float, float, const IMouseMod&) {
  // Only the starting value is taken, so a click alone does not move the handle; drags add
  // relative travel to it.
  mDragValue = GetValue();
}

void IVSliderControl::HandleMouseDrag(float, float, float dX, float dY, const IMouseMod& mod) {
  const float length = TrackLength();
  if (length <= 0.f) {
    return;
  }
  // dY is negated so an upward drag raises a vertical slider: on a 200-pixel track a 20-pixel drag
  // moves 0.1, or 0.01 with Shift.
  const float travel = mDirection == EDirection::Horizontal ? dX : -dY;
  mDragValue = std::clamp(mDragValue + static_cast<double>(travel / length) * FineFactor(mod), 0.0, 1.0);
  SetValue(mDragValue);
  SetDirty(true);
}

void IVSliderControl::HandleMouseUp(float, float, const IMouseMod&) {
  SetDirty(false);
}

void IVSliderControl::HandleDoubleClick(float, float, const IMouseMod&) {
  if (mValueIsEditable && GetUI()) {
    // The prompt opens over the value text, or over the whole control when no value is shown.
    GetUI()->PromptUserInput(*this, 0, mValueRect.Empty() ? mRECT : mValueRect);
  }
}

void IVSliderControl::HandleWheel(float, float, const IMouseMod&, float d) {
  // Unlike the knob's wheel, this is never snapped to parameter steps.
  SetValue(std::clamp(GetValue() + 0.01 * static_cast<double>(d), 0.0, 1.0));
  SetDirty(true);
}

// --- ITextControl ------------------------------------------------------------------------------------

ITextControl::ITextControl(const IRECT& bounds, const char* str, const IText& text, const IColor& bgColor,
                           bool setBoundsBasedOnStr)
    : IControl(bounds), mStr(str ? str : ""), mBGColor(bgColor), mSetBoundsBasedOnStr(setBoundsBasedOnStr) {
  mText = text;
  SetIgnoreMouse(true);
}

void ITextControl::OnInit() {
  // Fitting waits for OnInit because measuring needs the UI, which FitBoundsToText requires.
  if (mSetBoundsBasedOnStr) {
    FitBoundsToText();
  }
}

void ITextControl::FitBoundsToText() {
  if (!GetUI()) {
    return;
  }
  // The box starts as the current rectangle; MeasureText adjusts it and both target and draw
  // rectangles take the result.
  IRECT box = mRECT;
  GetUI()->MeasureText(mText, mStr.c_str(), box);
  SetTargetAndDrawRECTs(box);
}

void ITextControl::SetStr(const char* str) {
  mStr = str ? str : "";
  if (mSetBoundsBasedOnStr) {
    FitBoundsToText();
  }
  SetDirty(false);
}

void ITextControl::Paint(IGraphics& g) {
  // A transparent box colour, the default, draws no background.
  if (mBGColor.A > 0) {
    g.FillRect(mBGColor, mRECT);
  }
  if (!mStr.empty()) {
    g.DrawText(mText, mStr.c_str(), mRECT);
  }
}

} // namespace iplug::igraphics
