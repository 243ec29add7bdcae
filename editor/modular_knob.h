#pragma once

// The rotary control of every continuous parameter: a per-flavor sprite turned to its value over a
// still base, a caption below it, scale marks around the TYPE and MOVE knobs and a readout box that
// shows the value in words for a moment after every change. Edited by vertical drag, wheel, double
// click (reset), and a context menu; the TWIN cutoff knobs move together while TWIN LINK is on.

#include "editor/flavor_art.h"
#include "editor/flavor_theme.h"
#include "framework/graphics/bitmap.h"
#include "framework/graphics/stock_controls.h"
#include "resources/knob_scale.h"

#include <array>
#include <cstdint>
#include <string>

// The knob's circle in an area: centre and radius.
struct KnobCircle {
  float cx = 0.f;
  float cy = 0.f;
  float radius = 0.f;
};

class ModularKnob : public iplug::IKnobControlBase, public FlavorArt {
public:
  // bounds is the target area; the drawing rectangle reaches 26 px higher, room for the readout.
  ModularKnob(Tarragon* owner, const iplug::IRECT& bounds, int paramIdx, const char* labelText, bool isBig);

  void HandleMouseDown(float x, float y, const iplug::IMouseMod& mod) override;
  void HandleMouseUp(float x, float y, const iplug::IMouseMod& mod) override;
  void HandleMouseDrag(float x, float y, float dX, float dY, const iplug::IMouseMod& mod) override;
  void HandleDoubleClick(float x, float y, const iplug::IMouseMod& mod) override;
  void HandleWheel(float x, float y, const iplug::IMouseMod& mod, float d) override;
  void HandleTouchCancel(float x, float y, const iplug::IMouseMod& mod) override { HandleMouseUp(x, y, mod); }
  void BuildContextMenu(iplug::IPopupMenu& menu) override;
  void HandleContextChoice(int itemIndex) override;
  void Paint(iplug::IGraphics& g) override;
  // The caption and the still base are the still part; the turning sprite, the marks and the readout
  // are painted over it.
  std::optional<StillPartKey> GetStillPartKey() const override;
  void PaintStillPart(iplug::IGraphics& g) override;
  void PaintOverStillPart(iplug::IGraphics& g) override;
  void ApplyHostValue(double value, int valIdx = 0) override;
  void ApplyTypedValue(double value, int valIdx = 0) override;
  // The typed value reads and shows as the readout does.
  std::string GetValueEntryText(int valIdx) const override;
  std::optional<double> ParseValueEntry(const std::string& text, int valIdx) const override;
  bool NeedsRedraw() override;
  std::chrono::steady_clock::time_point RedrawDeadline() const override;

  void LoadFlavorArt(int flavor) override;
  void OnInit() override { ReloadFlavorArt(); }

  // Loads the art of the flavor the plug-in has now. UI thread.
  void ReloadFlavorArt();

  // Shows the readout box for the next 1.2 s and redraws. UI thread.
  void ShowKnobReadout();
  // Where the readout box stands and a typed value is entered.
  [[nodiscard]] iplug::IRECT KnobReadoutRect() const;
  [[nodiscard]] bool ReadoutShown() const { return readoutShown; }

  [[nodiscard]] const char* Label() const { return label; }
  [[nodiscard]] bool IsBig() const { return big; }
  [[nodiscard]] const iplug::IBitmap& Art(int flavor) const { return art[static_cast<std::size_t>(flavor)]; }
  [[nodiscard]] const iplug::IBitmap& BaseArt(int flavor) const {
    return baseArt[static_cast<std::size_t>(flavor)];
  }

protected:
  iplug::IRECT DragBounds() const override { return mTargetRECT; }

private:
  [[nodiscard]] iplug::IRECT Area() const;
  void PaintScaleMarks(iplug::IGraphics& g, const FlavorTheme& row, int flavor, const KnobCircle& k) const;
  // The sprite's square, in the knob's circle, scaled from a sheet cell.
  void PaintBase(iplug::IGraphics& g, const iplug::IBitmap& base, int cell, const KnobCircle& k) const;
  void PaintTurnedCell(iplug::IGraphics& g, const iplug::IBitmap& sheet, const KnobCircle& k) const;
  [[nodiscard]] double PlainValue() const;
  // Resets to the default inside a gesture of its own, then moves the linked partner.
  void ResetToDefault();
  // After this knob's parameter changed from previousValue (in its units), moves the other TWIN
  // cutoff by the same ratio while TWIN LINK is on.
  void PropagateTwinLink(double previousValue);

  // Where the scale marks of the flavor last painted were placed: finding a clear spot measures text and
  // tries many positions, far too slow for every frame of a turning knob, and only the flavor, the caption
  // or the knob's rectangle can move a mark.
  struct PlacedMarks {
    int flavor = -1;
    std::string caption;
    iplug::IRECT area;
    std::array<iplug::IRECT, 3> places{};
  };

  bool readoutShown = false;
  bool initialised = false;
  mutable PlacedMarks placedMarks;
  std::int64_t readoutDeadline = 0; // steady clock, ns
  const char* label;                // not owned
  bool big;
  std::array<iplug::IBitmap, fe::kFlavorCount> art;
  std::array<iplug::IBitmap, fe::kFlavorCount> baseArt;
};

[[nodiscard]] KnobCircle KnobGeometry(const iplug::IRECT& area, int paramIdx, bool big);
// One printed tick of the knob's scale on screen: the centre line of its stroke and half its width.
struct KnobTick {
  float x0 = 0.f;
  float y0 = 0.f;
  float x1 = 0.f;
  float y1 = 0.f;
  float halfWidth = 0.f;
};
inline constexpr int kKnobTicks = res::kKnobTickCount;
[[nodiscard]] std::array<KnobTick, kKnobTicks> KnobTicks(const KnobCircle& k);
// Whether a box keeps `clearance` px off the knob's body (its circle) and off every tick.
[[nodiscard]] bool MarkClearOfKnob(const iplug::IRECT& box, const KnobCircle& k, float clearance);
// The box a scale mark's text covers when centred in place: its measured width, a capital's height.
[[nodiscard]] iplug::IRECT MarkInkBox(iplug::IGraphics& g, const char* name, const iplug::IRECT& place);
// The box a knob's caption covers in its area: its measured width, from a capital's top to a descender's
// foot.
[[nodiscard]] iplug::IRECT CaptionInkBox(iplug::IGraphics& g, const char* caption, const iplug::IRECT& area,
                                         const KnobCircle& k, bool big);
// Where a scale mark whose place is `place` is drawn: the nearest rectangle to it whose text clears the
// ticks and the caption, with its halo wholly inside `paintable` (the rectangle the knob paints in).
[[nodiscard]] iplug::IRECT PlaceScaleMark(iplug::IGraphics& g, const char* name, const iplug::IRECT& place,
                                          const KnobCircle& k, const iplug::IRECT& paintable,
                                          const iplug::IRECT& caption);
