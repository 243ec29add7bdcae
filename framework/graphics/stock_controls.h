// The stock controls the editor builds on: the knob base with its vertical-drag law, a vector slider and
// a text label. UI thread only.
#pragma once

#include "framework/graphics/icontrol.h"

#include <array>
#include <string>

namespace iplug::igraphics {

inline constexpr double kDefaultGearing = 4.0;

// Base of rotary controls: a vertical drag over DragBounds() turns the value; the wheel steps it.
class IKnobControlBase : public IControl {
public:
  explicit IKnobControlBase(const IRECT& bounds, int paramIdx = kNoParameter,
                            double gearing = kDefaultGearing)
      : IControl(bounds, paramIdx), mGearing(gearing) {}

  void HandleMouseDown(float x, float y, const IMouseMod& mod) override;
  void HandleMouseUp(float x, float y, const IMouseMod& mod) override;
  void HandleMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void HandleWheel(float x, float y, const IMouseMod& mod, float d) override;

  void SetGearing(double gearing) { mGearing = gearing; }
  double GetGearing() const { return mGearing; }
  void SetHideCursorOnDrag(bool hide) { mHideCursorOnDrag = hide; }
  bool GetHideCursorOnDrag() const { return mHideCursorOnDrag; }
  bool GetMouseIsDown() const { return mMouseDown; }

protected:
  // The area whose height one full turn takes (times the gearing).
  virtual IRECT DragBounds() const { return mRECT; }
  // Rounds to the nearest step for a stepped parameter; unchanged otherwise.
  double ConstrainToSteps(double value) const;

  double mGearing;
  bool mHideCursorOnDrag = true;
  bool mMouseDown = false;
  double mMouseDragValue = 0.0;
};

enum EVColor { kBG = 0, kFG, kPR, kFR, kHL, kSH, kX1, kX2, kX3, kNumVColors };

struct IVStyle {
  bool showLabel = true;
  bool showValue = true;
  std::array<IColor, kNumVColors> colors{IColor{0, 0, 0, 0},         // BG
                                         IColor{255, 200, 200, 200}, // FG
                                         IColor{255, 240, 240, 240}, // PR
                                         IColor{255, 70, 70, 70},    // FR
                                         IColor{30, 0, 0, 0},        // HL
                                         IColor{60, 0, 0, 0},        // SH
                                         IColor{255, 255, 0, 0},     // X1
                                         IColor{255, 0, 255, 0},     // X2
                                         IColor{255, 0, 0, 255}};    // X3
  IText labelText{14.f, COLOR_BLACK, nullptr, EAlign::Center, EVAlign::Top};
  IText valueText{14.f, COLOR_BLACK, nullptr, EAlign::Center, EVAlign::Bottom};
  bool drawShadows = true;
  float frameThickness = 1.f;
  float shadowOffset = 3.f;

  IVStyle WithLabelText(const IText& t) const {
    IVStyle s = *this;
    s.labelText = t;
    return s;
  }
  IVStyle WithValueText(const IText& t) const {
    IVStyle s = *this;
    s.valueText = t;
    return s;
  }
  IVStyle WithColor(EVColor which, const IColor& c) const {
    IVStyle s = *this;
    s.colors[static_cast<std::size_t>(which)] = c;
    return s;
  }
  IVStyle WithDrawShadows(bool on) const {
    IVStyle s = *this;
    s.drawShadows = on;
    return s;
  }
  const IColor& GetColor(EVColor which) const { return colors[static_cast<std::size_t>(which)]; }
};

inline const IVStyle DEFAULT_STYLE{};

enum class EDirection { Vertical, Horizontal };

// A slider drawn from its style: label above, a track with a round handle, the value text below.
// Dragging moves the value by the pointer's travel along the track (a tenth with Shift or Ctrl); a double
// click on an editable value opens the value prompt.
class IVSliderControl : public IControl {
public:
  IVSliderControl(const IRECT& bounds, int paramIdx = kNoParameter, const char* label = "",
                  const IVStyle& style = DEFAULT_STYLE, bool valueIsEditable = false,
                  EDirection dir = EDirection::Vertical, double gearing = kDefaultGearing,
                  float handleSize = 8.f, float trackSize = 2.f, bool handleInsideTrack = false,
                  float handleXOffset = 0.f, float handleYOffset = 0.f);

  void Paint(IGraphics& g) override;
  void OnResize() override;
  void HandleMouseDown(float x, float y, const IMouseMod& mod) override;
  void HandleMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void HandleMouseUp(float x, float y, const IMouseMod& mod) override;
  void HandleDoubleClick(float x, float y, const IMouseMod& mod) override;
  void HandleWheel(float x, float y, const IMouseMod& mod, float d) override;

  void SetStyle(const IVStyle& style);
  const IVStyle& GetStyle() const { return mStyle; }
  const IRECT& GetTrackRect() const { return mTrackRect; }
  const IRECT& GetValueRect() const { return mValueRect; }
  const IRECT& GetLabelRect() const { return mLabelRect; }

private:
  float TrackLength() const;
  IRECT HandleRect() const;

  std::string mLabel;
  IVStyle mStyle;
  bool mValueIsEditable;
  EDirection mDirection;
  float mHandleSize;
  float mTrackSize;
  bool mHandleInsideTrack;
  float mHandleXOffset;
  float mHandleYOffset;
  double mDragValue = 0.0;
  IRECT mLabelRect;
  IRECT mValueRect;
  IRECT mTrackRect;
};

// A text label. It ignores the mouse.
class ITextControl : public IControl {
public:
  ITextControl(const IRECT& bounds, const char* str = "", const IText& text = IText(),
               const IColor& bgColor = COLOR_TRANSPARENT, bool setBoundsBasedOnStr = false);

  void Paint(IGraphics& g) override;
  void OnInit() override;
  void SetStr(const char* str);
  const std::string& GetStr() const { return mStr; }
  void SetBoxColor(const IColor& color) {
    mBGColor = color;
    SetDirty(false);
  }

private:
  void FitBoundsToText();

  std::string mStr;
  IColor mBGColor;
  bool mSetBoundsBasedOnStr;
};

} // namespace iplug::igraphics
