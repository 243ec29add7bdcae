// The control base class: drawing and target rectangles, bound parameter values, flags and the event
// and painting hooks that IGraphics calls. UI thread only.
#pragma once

#include "framework/graphics/value_types.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace iplug {
class Plugin;
} // namespace iplug

namespace iplug::igraphics {

class IGraphics;
class IPopupMenu;
class IControl;

inline constexpr int kNoParameter = -1;
inline constexpr int kNoValIdx = -1;
inline constexpr int kNoTag = -1;

using IActionFunction = std::function<void(IControl*)>;

class IControl {
public:
  explicit IControl(const IRECT& bounds, int paramIdx = kNoParameter, IActionFunction action = nullptr);
  IControl(const IRECT& bounds, std::initializer_list<int> params, IActionFunction action = nullptr);
  virtual ~IControl() = default;
  IControl(const IControl&) = delete;
  IControl& operator=(const IControl&) = delete;

  // --- hooks -------------------------------------------------------------------------------------------
  virtual void HandleMouseDown(float x, float y, const IMouseMod& mod);
  virtual void HandleMouseUp(float x, float y, const IMouseMod& mod);
  virtual void HandleMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod);
  virtual void HandleDoubleClick(float x, float y, const IMouseMod& mod);
  // d in wheel notches, positive away from the user.
  virtual void HandleWheel(float x, float y, const IMouseMod& mod, float d);
  virtual void HandleTouchCancel(float x, float y, const IMouseMod& mod);
  // True when the key was used; false passes it back to the host.
  virtual bool HandleKeyDown(float x, float y, const IKeyPress& key);
  // Runs when attached, after the values were read from the parameters and before the group is set.
  virtual void OnInit() {}
  // Runs after the drawing rectangle changed.
  virtual void OnResize() {}
  virtual void Paint(IGraphics& g) = 0;
  // A control may paint in two layers: a still part that stays as it is while its value changes (a knob's
  // face and caption) and the rest over it; Paint paints both. While such a control is the lowest that
  // changes, frames keep its still part with the controls beneath and repaint only the rest. The key
  // names everything the still part shows: when it differs, the still part is painted anew.
  struct StillPartKey {
    std::array<std::uint64_t, 6> words{};
    bool operator==(const StillPartKey&) const = default;
  };
  // None (the default): the control has no still part.
  virtual std::optional<StillPartKey> GetStillPartKey() const { return std::nullopt; }
  virtual void PaintStillPart(IGraphics&) {}
  virtual void PaintOverStillPart(IGraphics& g) { Paint(g); }
  // Fill the context menu of a right press; an empty menu shows nothing.
  virtual void BuildContextMenu(IPopupMenu& menu);
  virtual void HandleContextChoice(int itemIndex);
  // The choice of a popup menu this control opened; null when it was dismissed.
  virtual void HandleMenuChoice(IPopupMenu* menu);
  // Asked once per frame, hidden controls included; the default is the dirty flag.
  virtual bool NeedsRedraw();
  // A time at which NeedsRedraw turns true on its own (a readout that times out), or max() when none; an
  // animation that redraws every frame needs none. The editor sleeps until then when nothing is dirty.
  virtual std::chrono::steady_clock::time_point RedrawDeadline() const;
  // A value from the host: ignored while a press holds the control, else stored (and redrawn) if different.
  virtual void ApplyHostValue(double value, int valIdx = 0);
  // A value typed or chosen in a prompt: stored and sent if different.
  virtual void ApplyTypedValue(double value, int valIdx = 0);
  // The text a value prompt's field starts with, and how the field's text is read back: a normalized
  // value, or none when it cannot be read. The defaults are the parameter's display text and parser.
  virtual std::string GetValueEntryText(int valIdx) const;
  virtual std::optional<double> ParseValueEntry(const std::string& text, int valIdx) const;
  // Stores the default of the bound parameter(s) and sends it (kNoValIdx: all values).
  virtual void SetValueToDefault(int valIdx = kNoValIdx);

  // --- values ------------------------------------------------------------------------------------------
  int NVals() const { return static_cast<int>(mVals.size()); }
  double GetValue(int valIdx = 0) const;
  // Stores a value (clamped to 0..1) without redrawing or sending.
  void SetValue(double value, int valIdx = 0);
  int GetParamIdx(int valIdx = 0) const;
  void SetParamIdx(int paramIdx, int valIdx = 0);
  // Index of the value bound to a parameter, or kNoValIdx.
  int LinkedValIdx(int paramIdx) const;

  // SetDirty(false): redraw. SetDirty(true, i): redraw and send value i (kNoValIdx: every bound value)
  // to the plug-in, update other controls of the same parameter, then run the action function.
  void SetDirty(bool triggerAction = true, int valIdx = kNoValIdx);
  void SetClean() { mDirty = false; }
  bool IsDirty() const { return mDirty; }
  // Redraws this part of the control on the next frame (a marker moving over a still face); the rest may
  // keep what was painted before. A part outside the rectangle is ignored.
  void SetDirtyPart(const IRECT& part);

  // --- rectangles -------------------------------------------------------------------------------------
  const IRECT& GetRECT() const { return mRECT; }
  const IRECT& GetTargetRECT() const { return mTargetRECT; }
  void SetRECT(const IRECT& r);
  void SetTargetRECT(const IRECT& r) { mTargetRECT = r; }
  void SetTargetAndDrawRECTs(const IRECT& r);

  // --- flags ------------------------------------------------------------------------------------------
  void Hide(bool hide);
  bool IsHidden() const { return mHidden; }
  void SetDisabled(bool disabled);
  bool IsDisabled() const { return mDisabled; }
  void SetMouseEventsWhenDisabled(bool on) { mMouseEventsWhenDisabled = on; }
  bool GetMouseEventsWhenDisabled() const { return mMouseEventsWhenDisabled; }
  void SetIgnoreMouse(bool ignore) { mIgnoreMouse = ignore; }
  bool GetIgnoreMouse() const { return mIgnoreMouse; }
  // Prompts are disabled by default; controls that open value prompts clear the flag.
  void DisablePrompt(bool disable) { mPromptDisabled = disable; }
  bool GetPromptDisabled() const { return mPromptDisabled; }
  void SetDblAsSingleClick(bool on) { mDblAsSingleClick = on; }
  bool GetDblAsSingleClick() const { return mDblAsSingleClick; }
  void SetWantsMultiTouch(bool on) { mWantsMultiTouch = on; }
  bool GetWantsMultiTouch() const { return mWantsMultiTouch; }
  int GetTag() const { return mTag; }
  const std::string& GetGroup() const { return mGroup; }
  void SetTooltip(const char* text) { mTooltip = text ? text : ""; }
  const std::string& GetTooltip() const { return mTooltip; }
  const IText& GetText() const { return mText; }
  virtual void SetText(const IText& text) {
    mText = text;
    SetDirty(false);
  }
  void SetActionFunction(IActionFunction action) { mAction = std::move(action); }
  const IActionFunction& GetActionFunction() const { return mAction; }

  // --- context ----------------------------------------------------------------------------------------
  IGraphics* GetUI() const { return mGraphics; }
  // The plug-in (null without one).
  Plugin* GetDelegate() const;
  // True while a press holds this control.
  bool IsCaptured() const;
  // Opens the value prompt of value valIdx over the control's rectangle (nothing when prompts are disabled).
  void PromptUserInput(int valIdx = 0);

protected:
  IRECT mRECT;
  IRECT mTargetRECT;
  IText mText;

private:
  friend class IGraphics;

  struct BoundValue {
    int paramIdx = kNoParameter;
    double value = 0.0;
  };

  std::vector<BoundValue> mVals;
  IActionFunction mAction;
  IGraphics* mGraphics = nullptr;
  std::string mGroup;
  std::string mTooltip;
  int mTag = kNoTag;
  bool mDirty = true;
  std::vector<IRECT> mDirtyParts; // redrawn on the next frame while the control is not dirty as a whole
  bool mHidden = false;
  bool mDisabled = false;
  bool mMouseEventsWhenDisabled = false;
  bool mIgnoreMouse = false;
  bool mPromptDisabled = true;
  bool mDblAsSingleClick = false;
  bool mWantsMultiTouch = false;
};

} // namespace iplug::igraphics
