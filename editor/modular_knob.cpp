/*
 * Implements the knob control. Its input handlers change the parameter through the base knob
 * class, then move the linked TWIN cutoff partner and restart the timed readout; NeedsRedraw and
 * RedrawDeadline report that readout's expiry to the redraw loop. Painting has two layers. The
 * still layer (caption with halo, base bitmap) is cached under a key of flavor, caption, bitmaps
 * and rectangle. The turned sprite frame, the scale marks and the readout box are drawn over it on
 * every paint. KnobGeometry fixes the circle that every drawing and readout path uses, and the
 * free functions below place scale marks clear of the knob's body, ticks and caption; placements
 * stay cached in placedMarks until the flavor, caption or rectangle changes.
 */
#include "editor/modular_knob.h"

#include "editor/flavor_panel.h"
#include "editor/halo_text.h"
#include "editor/knob_readout.h"
#include "editor/knob_value_entry.h"
#include "engine/params.h"
#include "framework/graphics/igraphics.h"
#include "framework/graphics/param_facts.h"
#include "framework/graphics/popup_menu.h"
#include "plugin/tarragon.h"
#include "resources/knob_scale.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <string>

namespace {

// Height added above the target bounds for the readout box: the constructor grows the drawing
// rectangle by it and Area() takes it off again.
constexpr float kReadoutRoom = 26.f;
// The sprite sheet is 12 cells across, so a cell's side is the sheet's width over 12 and frame n
// sits at column n % 12, row n / 12.
constexpr int kSheetColumns = 12;
// Frames run from 0 to 128, 129 in all; frame 128 lands at column 8, row 10.
constexpr int kLastFrame = 128;
// The readout stays 1.2 s after the latest change.
constexpr std::int64_t kReadoutNs = 1'200'000'000;
// 600 px of travel at draw scale 1 sweep the whole range, whatever the knob's size.
constexpr double kFullSweepPx = 600.0;
// Bounds, in Hz, for the linked TWIN cutoffs: the partner's new value is clamped to them, and a
// previous value below 20 counts as 20 when the ratio is formed.
constexpr double kMinHz = 20.0;
constexpr double kMaxHz = 20000.0;

// Nanoseconds since the clock's epoch; RedrawDeadline turns the stored count back into a
// steady_clock time point with the same epoch.
std::int64_t Nanoseconds(iplug::IGraphics::TimePoint t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// The colour of the four copies drawn behind the caption: fixed colours for flavors 0, 1 and TWIN,
// the theme's background for every other flavor.
iplug::IColor CaptionHalo(int flavor, const FlavorTheme& row) {
  switch (flavor) {
  case 0:
    return {255, 239, 227, 204};
  case 1:
    return {255, 239, 240, 234};
  case fe::kFlavorTwin:
    return {255, 216, 220, 222};
  default:
    return row.background;
  }
}

constexpr float kPi = std::numbers::pi_v<float>;

// The printed scale (resources/knob_scale.h) in the editor's float maths.
constexpr float kKnobRadiusInCell = static_cast<float>(res::kKnobRadius);
constexpr float kTickInner = static_cast<float>(res::kKnobTickInner);
constexpr float kLongTickOuter = static_cast<float>(res::kKnobLongTickOuter);
constexpr float kShortTickOuter = static_cast<float>(res::kKnobShortTickOuter);
constexpr float kLongTickWidth = static_cast<float>(res::kKnobLongTickWidth);
constexpr float kShortTickWidth = static_cast<float>(res::kKnobShortTickWidth);
constexpr float kMarkTextSize = 13.f;
// Jost's capitals stand about 0.7 em tall; marks are capitals, digits and signs.
constexpr float kMarkCapHeight = 0.7f;
// Gap in px that a mark keeps from the knob's circle, from its ticks and from the caption's ink.
constexpr float kMarkClearance = 1.5f;
// The halo copies stand 0.7 px off the text, and their antialiased edges half a pixel beyond.
constexpr float kMarkHaloReach = 1.2f;
// PlaceScaleMark moves a mark at most 80 half-pixel steps, 40 px, from its starting place.
constexpr int kMarkSearchSteps = 80;
// Where the scale's marks stand before they are moved clear of the knob: the low and high marks beside the
// knob's lower half, their centres out and down from the knob's centre by a share of its radius and a few
// pixels; the middle mark above the knob.
constexpr float kSideMarkOutRadii = 0.78f;
constexpr float kSideMarkOutPx = 10.f;
constexpr float kSideMarkDownRadii = 0.72f;
constexpr float kSideMarkDownPx = 6.f;
constexpr float kSideMarkHalfWidth = 17.f;
constexpr float kSideMarkHalfHeight = 9.f;
constexpr float kTopMarkHalfWidth = 32.f;
constexpr float kTopMarkHeight = 18.f;

// The width of the knob's sprite cell on screen.
float CellSize(const KnobCircle& k) {
  // The scale's knob radius is given in cell widths, so dividing the on-screen radius by it gives
  // the cell's side on screen.
  return k.radius / kKnobRadiusInCell;
}

} // namespace

// Big knobs sit 97 px below the top with radius 77. Among small knobs, TYPE is centred 78 px down,
// while the others sit 15 px above the area's middle, MOVE 11 px lower than that.
KnobCircle KnobGeometry(const iplug::IRECT& area, int paramIdx, bool big) {
  KnobCircle k;
  k.cx = (area.L + area.R) / 2.f;
  if (big) {
    k.cy = area.T + 97.f;
    k.radius = 77.f;
    return k;
  }
  k.cy = paramIdx == fe::kParamType
             ? area.T + 78.f
             : (area.T + area.B) / 2.f - 15.f + (paramIdx == fe::kParamMove ? 11.f : 0.f);
  if (paramIdx == fe::kParamTwinTypeA || paramIdx == fe::kParamTwinTypeB) {
    k.radius = 32.f;
  } else {
    const float d = paramIdx == fe::kParamMove ? 22.f : 0.f;
    // The smallest of 0.34 of the width, 0.48 of the height left after 45 px (22 more for MOVE),
    // and 46. Example: a 120 by 200 area gives min(40.8, 74.4, 46) = 40.8.
    k.radius = std::min({0.34f * (area.R - area.L), 0.48f * (area.B - area.T - d - 45.f), 46.f});
  }
  return k;
}

// The base class gets a drawing rectangle 26 px taller at the top, while the target rectangle,
// which DragBounds also returns, stays at bounds.
ModularKnob::ModularKnob(Tarragon* owner, const iplug::IRECT& bounds, int paramIdx, const char* labelText,
                         bool isBig)
    : IKnobControlBase(bounds.GetPadded(0.f, -kReadoutRoom, 0.f, 0.f), paramIdx), FlavorArt(owner),
      label(labelText), big(isBig) {
  SetTargetRECT(bounds);
  SetTooltip(labelText);
  mText = iplug::IText(14.f, {255, 48, 43, 36}, "Jost-Regular");
  // Typed entry stays enabled; the Enter value menu item checks it before prompting.
  DisablePrompt(false);
}

// Undoes the constructor's padding and gives back the bounds the knob was made with; the circle,
// caption and marks are laid out in it.
iplug::IRECT ModularKnob::Area() const {
  return mRECT.GetPadded(0.f, kReadoutRoom, 0.f, 0.f);
}

double ModularKnob::PlainValue() const {
  return plugin->GetParam(GetParamIdx())->Value();
}

// A 20 px tall box centred over the knob, 132 px wide when big and 98 when small. Its bottom
// stands a gap above the circle's top: 22 px for TYPE-like and MOVE knobs, whose middle mark sits
// there, else 3 (big) or 5. Example: a small knob with cy 100 and radius 40 gives a box from y 35
// to 55.
iplug::IRECT ModularKnob::KnobReadoutRect() const {
  const KnobCircle k = KnobGeometry(Area(), GetParamIdx(), big);
  const float half = big ? 66.f : 49.f;
  const int p = GetParamIdx();
  const float gap = (IsTypeLike(p) || p == fe::kParamMove) ? 22.f : (big ? 3.f : 5.f);
  return {k.cx - half, k.cy - k.radius - gap - 20.f, k.cx + half, k.cy - k.radius - gap};
}

// Each call pushes the deadline 1.2 s past now, so the box stays up while changes keep coming.
// Without a UI, the flag is set but no deadline is stored.
void ModularKnob::ShowKnobReadout() {
  readoutShown = true;
  if (GetUI() != nullptr) {
    readoutDeadline = Nanoseconds(GetUI()->Now()) + kReadoutNs;
  }
  SetDirty(false);
}

// Once the deadline has passed and no button is held, hides the readout and marks the knob dirty,
// so the expired box is painted away; during a drag the box outlasts its deadline.
bool ModularKnob::NeedsRedraw() {
  if (readoutShown && !mMouseDown && GetUI() != nullptr && Nanoseconds(GetUI()->Now()) >= readoutDeadline) {
    readoutShown = false;
    SetDirty(false);
  }
  return IControl::NeedsRedraw();
}

// Never while the box is hidden or the button is down, since the mouse-up restarts the timer;
// otherwise the stored deadline.
std::chrono::steady_clock::time_point ModularKnob::RedrawDeadline() const {
  if (!readoutShown || mMouseDown) {
    return std::chrono::steady_clock::time_point::max();
  }
  return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(readoutDeadline));
}

void ModularKnob::HandleMouseDown(float x, float y, const iplug::IMouseMod& mod) {
  if (plugin->driverStarted) {
    // Synthetic input from the automation driver needs the cursor where it put it.
    SetHideCursorOnDrag(false);
  }
  IKnobControlBase::HandleMouseDown(x, y, mod);
  ShowKnobReadout();
}

void ModularKnob::HandleMouseUp(float x, float y, const iplug::IMouseMod& mod) {
  IKnobControlBase::HandleMouseUp(x, y, mod);
  ShowKnobReadout();
}

void ModularKnob::HandleMouseDrag(float x, float y, float dX, float dY, const iplug::IMouseMod& mod) {
  const float scale = GetUI() != nullptr ? GetUI()->GetDrawScale() : 1.f;
  // The gearing is 600 over the target's height in device pixels. Example: a 150 px target gives 4
  // at draw scale 1 and 2 at draw scale 2.
  SetGearing(kFullSweepPx / (static_cast<double>(mTargetRECT.H()) * static_cast<double>(scale)));
  // Read before the base class moves the value, so the TWIN ratio compares the new value against
  // the old one.
  const double previous = PlainValue();
  IKnobControlBase::HandleMouseDrag(x, y, dX, dY, mod);
  PropagateTwinLink(previous);
  ShowKnobReadout();
}

void ModularKnob::HandleWheel(float x, float y, const iplug::IMouseMod& mod, float d) {
  const iplug::IParam& param = *plugin->GetParam(GetParamIdx());
  const double before = GetValue();
  // Shift or Control on a parameter with fewer than two steps moves the normalized value by 0.001
  // per wheel unit, clamped to [0, 1]. Stepped parameters and an unmodified wheel go to the base
  // class.
  if ((mod.S || mod.C) && iplug::igraphics::ParamStepCount(param) < 2) {
    SetValue(std::clamp(before + 0.001 * static_cast<double>(d), 0.0, 1.0));
    SetDirty(true);
  } else {
    IKnobControlBase::HandleWheel(x, y, mod, d);
  }
  // An unchanged value, as at either end of the range, neither moves the partner nor shows the
  // readout.
  if (GetValue() == before) {
    return;
  }
  // The partner needs the old value in plain units, so the saved normalized value is converted
  // back.
  PropagateTwinLink(param.FromNormalized(before));
  ShowKnobReadout();
}

void ModularKnob::ResetToDefault() {
  const int p = GetParamIdx();
  // Read before the reset, so the partner moves by the ratio of the default to the old value.
  const double previous = PlainValue();
  plugin->BeginEditFromEditor(p);
  SetValueToDefault(0);
  plugin->EndEditFromEditor(p);
  PropagateTwinLink(previous);
  ShowKnobReadout();
}

void ModularKnob::HandleDoubleClick(float, float, const iplug::IMouseMod&) {
  ResetToDefault();
}

void ModularKnob::BuildContextMenu(iplug::IPopupMenu& menu) {
  menu.AddItem("Enter value...");
  menu.AddItem("Reset to default");
}

// Indices follow BuildContextMenu's order: 0 enters a value, 1 resets.
void ModularKnob::HandleContextChoice(int itemIndex) {
  if (itemIndex == 0) {
    ShowKnobReadout();
    // The readout is shown first, and the entry opens in that same rectangle.
    if (GetUI() != nullptr && !GetPromptDisabled()) {
      GetUI()->PromptUserInput(*this, 0, KnobReadoutRect());
    }
  } else if (itemIndex == 1) {
    ResetToDefault();
  }
}

void ModularKnob::ApplyHostValue(double value, int valIdx) {
  const bool changed = !(value == GetValue(valIdx)); // a NaN counts as a change
  IKnobControlBase::ApplyHostValue(value, valIdx);
  // The first value applied only marks the knob initialised, and values applied while the plug-in
  // restores state show nothing, so loading a state does not flash every knob's readout.
  if (initialised && changed && !plugin->restoring) {
    ShowKnobReadout();
  }
  initialised = true;
}

void ModularKnob::ApplyTypedValue(double value, int valIdx) {
  // Same order as a drag: old value, base class, partner, readout.
  const double previous = PlainValue();
  IKnobControlBase::ApplyTypedValue(value, valIdx);
  PropagateTwinLink(previous);
  ShowKnobReadout();
}

std::string ModularKnob::GetValueEntryText(int) const {
  return KnobEntryText(*plugin, GetParamIdx(), CurrentFlavor(*plugin));
}

std::optional<double> ModularKnob::ParseValueEntry(const std::string& text, int) const {
  return ParseKnobEntry(*plugin, GetParamIdx(), CurrentFlavor(*plugin), text);
}

void ModularKnob::PropagateTwinLink(double previousValue) {
  const int p = GetParamIdx();
  // Only the TWIN cutoffs take part, and only while TWIN LINK is at or above 0.5.
  if (plugin->GetParam(fe::kParamTwinLink)->Value() < 0.5 ||
      (p != fe::kParamTwinCutoffA && p != fe::kParamTwinCutoffB)) {
    return;
  }
  const int other = p == fe::kParamTwinCutoffA ? fe::kParamTwinCutoffB : fe::kParamTwinCutoffA;
  // The partner scales by new over old. Example: A moving from 1000 to 2000 Hz doubles B, so 500
  // becomes 1000 and 15000 clamps to 20000.
  const double ratio = PlainValue() / std::max(previousValue, kMinHz);
  iplug::IParam& partner = *plugin->GetParam(other);
  const double target = std::clamp(partner.Value() * ratio, kMinHz, kMaxHz);
  const double normalized = partner.ToNormalized(target);
  // The partner changes in its own begin/end gesture and is pushed to its controls, so its knob
  // shows the new value too.
  plugin->BeginEditFromEditor(other);
  plugin->SendValueFromEditor(other, normalized);
  if (GetUI() != nullptr) {
    GetUI()->PushParamToControls(other, normalized);
  }
  plugin->EndEditFromEditor(other);
}

void ModularKnob::LoadFlavorArt(int flavor) {
  const std::size_t f = static_cast<std::size_t>(flavor);
  ReleaseAllBut(art, f);
  ReleaseAllBut(baseArt, f);
  // Nothing loads when this flavor's sprite is already loaded or when there is no UI yet.
  if (art[f].W() > 0 || GetUI() == nullptr) {
    return;
  }
  const FlavorTheme& row = ThemeForFlavor(flavor);
  // Small knobs take the theme's small art when it names one.
  const char* name = (!big && row.smallKnobArt != nullptr) ? row.smallKnobArt : row.knobArt;
  art[f] = GetUI()->LoadBitmap(name, 1, false, 1.f);
  // The base, whose name comes from the sprite's, is loaded only after the sprite loaded; if the
  // sprite fails, both stay empty and painting skips the bitmaps.
  if (art[f].W() > 0) {
    baseArt[f] = GetUI()->LoadBitmap(KnobBaseArt(name).c_str(), 1, false, 1.f);
  }
}

void ModularKnob::ReloadFlavorArt() {
  LoadFlavorArt(CurrentFlavor(*plugin));
}

void ModularKnob::Paint(iplug::IGraphics& g) {
  PaintStillPart(g);
  PaintOverStillPart(g);
}

// A change of flavor, caption pointer, either bitmap's image or drawing rectangle gives a new key,
// so the still part is painted again. The value is not in the key, so turning the knob reuses the
// cached part.
std::optional<iplug::IControl::StillPartKey> ModularKnob::GetStillPartKey() const {
  const int flavor = CurrentFlavor(*plugin);
  // Packs two floats' bit patterns into one word, the first in the high 32 bits.
  const auto bits = [](float a, float b) {
    return static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(a)) << 32 |
           std::bit_cast<std::uint32_t>(b);
  };
  StillPartKey key;
  key.words = {static_cast<std::uint64_t>(flavor),
               reinterpret_cast<std::uintptr_t>(KnobCaption(*plugin, GetParamIdx(), label, flavor)),
               reinterpret_cast<std::uintptr_t>(baseArt[static_cast<std::size_t>(flavor)].GetImage()),
               reinterpret_cast<std::uintptr_t>(art[static_cast<std::size_t>(flavor)].GetImage()),
               bits(mRECT.L, mRECT.T),
               bits(mRECT.R, mRECT.B)};
  return key;
}

void ModularKnob::PaintStillPart(iplug::IGraphics& g) {
  const int flavor = CurrentFlavor(*plugin);
  const FlavorTheme& row = ThemeForFlavor(flavor);
  const iplug::IRECT area = Area();
  const KnobCircle k = KnobGeometry(area, GetParamIdx(), big);

  // The caption runs from 5 to 34 px below the circle; CaptionInkBox measures the same rectangle
  // and must stay in step with it.
  const iplug::IRECT captionRect{area.L, k.cy + k.radius + 5.f, area.R, k.cy + k.radius + 34.f};
  const char* caption = KnobCaption(*plugin, GetParamIdx(), label, flavor);
  const iplug::IColor halo = CaptionHalo(flavor, row);
  iplug::IText style(big ? 27.f : 24.f, halo, "Jost-Medium");
  // Four copies offset 0.65 px left, right, up and down form the halo, and the ink copy is drawn
  // over them.
  for (const auto& [dx, dy] : {std::pair{-0.65f, 0.f}, {0.65f, 0.f}, {0.f, -0.65f}, {0.f, 0.65f}}) {
    g.DrawText(style, caption, captionRect.GetTranslated(dx, dy));
  }
  style.FGColor = row.ink;
  g.DrawText(style, caption, captionRect);

  const iplug::IBitmap& sheet = art[static_cast<std::size_t>(flavor)];
  const iplug::IBitmap& base = baseArt[static_cast<std::size_t>(flavor)];
  // Drawn only when both bitmaps loaded, the same test PaintOverStillPart applies to the turned
  // sprite.
  if (sheet.W() > 0 && base.W() > 0) {
    PaintBase(g, base, sheet.W() / kSheetColumns, k);
  }
}

void ModularKnob::PaintOverStillPart(iplug::IGraphics& g) {
  const int flavor = CurrentFlavor(*plugin);
  const FlavorTheme& row = ThemeForFlavor(flavor);
  const KnobCircle k = KnobGeometry(Area(), GetParamIdx(), big);
  const iplug::IBitmap& sheet = art[static_cast<std::size_t>(flavor)];
  if (sheet.W() > 0 && baseArt[static_cast<std::size_t>(flavor)].W() > 0) {
    PaintTurnedCell(g, sheet, k);
  }
  PaintScaleMarks(g, row, flavor, k);
  if (readoutShown) {
    const iplug::IRECT box = KnobReadoutRect();
    g.FillRoundRect(row.ink, box, 6.f);
    const std::string text = KnobReadoutText(*plugin, GetParamIdx(), flavor);
    g.DrawText(iplug::IText(big ? 13.f : 12.f, row.background, "Jost-Regular"), text.c_str(), box);
  }
}

void ModularKnob::PaintScaleMarks(iplug::IGraphics& g, const FlavorTheme& row, int flavor,
                                  const KnobCircle& k) const {
  const int p = GetParamIdx();
  TypeModeNameRow names{};
  // Only TYPE-like and MOVE knobs carry marks; every other knob returns below.
  if (IsTypeLike(p)) {
    names = TypeModeNames(flavor);
  } else if (p == fe::kParamMove) {
    names = {"\u2212", "0", "+"};
  } else {
    return;
  }
  // The order low, high, middle matches the places below: left side, right side, above.
  const std::array<const char*, 3> marks{names.low, names.high, names.middle};
  const char* caption = KnobCaption(*plugin, p, label, flavor);
  // Placement is redone only when the cache no longer matches; the caption is compared by its
  // text. The cached flavor starts at -1, so the first paint always places.
  if (placedMarks.flavor != flavor || placedMarks.caption != caption || placedMarks.area != mRECT) {
    // Side marks' centres lie out by 0.78 radius plus 10 px and down by 0.72 radius plus 6 px.
    // Example: radius 40 gives 41.2 px out and 34.8 px down.
    const float out = kSideMarkOutRadii * k.radius + kSideMarkOutPx;
    const float y0 = k.cy + kSideMarkDownRadii * k.radius + kSideMarkDownPx;
    const iplug::IRECT captionBox = CaptionInkBox(g, caption, Area(), k, big);
    const std::array<iplug::IRECT, 3> places{
        iplug::IRECT{k.cx - out - kSideMarkHalfWidth, y0 - kSideMarkHalfHeight,
                     k.cx - out + kSideMarkHalfWidth, y0 + kSideMarkHalfHeight},
        iplug::IRECT{k.cx + out - kSideMarkHalfWidth, y0 - kSideMarkHalfHeight,
                     k.cx + out + kSideMarkHalfWidth, y0 + kSideMarkHalfHeight},
        iplug::IRECT{k.cx - kTopMarkHalfWidth, k.cy - k.radius - kTopMarkHeight, k.cx + kTopMarkHalfWidth,
                     k.cy - k.radius}};
    for (std::size_t i = 0; i < marks.size(); ++i) {
      // A mark with no text keeps its starting place and is not drawn.
      placedMarks.places[i] =
          marks[i] != nullptr ? PlaceScaleMark(g, marks[i], places[i], k, mRECT, captionBox) : places[i];
    }
    placedMarks.flavor = flavor;
    placedMarks.caption = caption;
    placedMarks.area = mRECT;
  }
  for (std::size_t i = 0; i < marks.size(); ++i) {
    if (marks[i] != nullptr) {
      DrawHaloText(row.background, g, row.ink, marks[i], placedMarks.places[i]);
    }
  }
}

iplug::IRECT MarkInkBox(iplug::IGraphics& g, const char* name, const iplug::IRECT& place) {
  // The width comes from measuring the text; the height is a capital's, centred on place's middle:
  // 0.7 × 13 = 9.1 px.
  iplug::IRECT box = place;
  g.MeasureText(iplug::IText(kMarkTextSize, iplug::COLOR_BLACK, "Jost-Medium"), name, box);
  const float halfCap = 0.5f * kMarkCapHeight * kMarkTextSize;
  return {box.L, place.MH() - halfCap, box.R, place.MH() + halfCap};
}

iplug::IRECT CaptionInkBox(iplug::IGraphics& g, const char* caption, const iplug::IRECT& area,
                           const KnobCircle& k, bool big) {
  const float size = big ? 27.f : 24.f;
  iplug::IRECT box{area.L, k.cy + k.radius + 5.f, area.R, k.cy + k.radius + 34.f};
  // The middle is taken before MeasureText reshapes box. Example: at size 24 the box reaches 8.4
  // px above the middle and 14.4 px below it.
  const float middle = box.MH();
  g.MeasureText(iplug::IText(size, iplug::COLOR_BLACK, "Jost-Medium"), caption, box);
  // Capitals and ascenders above the middle, descenders below it.
  return {box.L, middle - 0.5f * kMarkCapHeight * size, box.R, middle + 0.6f * size};
}

// Angles run clockwise from straight up (x takes the sine, y minus the cosine), stepping on from
// the first tick's angle. Ends and widths are given in cell units and scaled by the on-screen
// cell.
std::array<KnobTick, kKnobTicks> KnobTicks(const KnobCircle& k) {
  const float cell = CellSize(k);
  std::array<KnobTick, kKnobTicks> ticks{};
  for (int i = 0; i < kKnobTicks; ++i) {
    const bool longTick = res::KnobTickIsLong(i);
    const float a =
        static_cast<float>(res::kKnobTickFirstDegrees + res::kKnobTickStepDegrees * i) * kPi / 180.f;
    const float outer = longTick ? kLongTickOuter : kShortTickOuter;
    ticks[static_cast<std::size_t>(i)] = {
        k.cx + kTickInner * cell * std::sin(a), k.cy - kTickInner * cell * std::cos(a),
        k.cx + outer * cell * std::sin(a), k.cy - outer * cell * std::cos(a),
        0.5f * (longTick ? kLongTickWidth : kShortTickWidth) * cell};
  }
  return ticks;
}

namespace {

// Euclidean distance from a point to a box, zero when the point is inside it.
float DistanceToBox(float x, float y, const iplug::IRECT& box) {
  return std::hypot(std::max({box.L - x, 0.f, x - box.R}), std::max({box.T - y, 0.f, y - box.B}));
}

// Ticks are a few pixels long: points a fifth of a pixel apart stand for the stroke's centre line.
float DistanceToTick(const KnobTick& t, const iplug::IRECT& box) {
  constexpr int kSamples = 24;
  float nearest = DistanceToBox(t.x0, t.y0, box);
  // 25 points in all, both ends of the stroke included.
  for (int i = 1; i <= kSamples; ++i) {
    const float f = static_cast<float>(i) / kSamples;
    nearest = std::min(nearest, DistanceToBox(t.x0 + f * (t.x1 - t.x0), t.y0 + f * (t.y1 - t.y0), box));
  }
  // Less half the stroke width gives the gap to the stroke's edge, negative when the box overlaps
  // the stroke.
  return nearest - t.halfWidth;
}

} // namespace

bool MarkClearOfKnob(const iplug::IRECT& box, const KnobCircle& k, float clearance) {
  // A box within radius plus clearance of the centre fails at once. A box beyond the longest
  // tick's reach passes without testing ticks. Between the two, every tick is tested.
  const float fromCentre = DistanceToBox(k.cx, k.cy, box);
  if (fromCentre < k.radius + clearance) {
    return false;
  }
  const float cell = CellSize(k);
  if (fromCentre >= (kLongTickOuter + 0.5f * kLongTickWidth) * cell + clearance) {
    return true; // beyond the longest tick's end
  }
  for (const KnobTick& t : KnobTicks(k)) {
    if (DistanceToTick(t, box) < clearance) {
      return false;
    }
  }
  return true;
}

iplug::IRECT PlaceScaleMark(iplug::IGraphics& g, const char* name, const iplug::IRECT& place,
                            const KnobCircle& k, const iplug::IRECT& paintable, const iplug::IRECT& caption) {
  const iplug::IRECT ink = MarkInkBox(g, name, place);
  // The halo and its antialiased edge reach past the text: all of it stays where the knob may paint.
  const iplug::IRECT room = paintable.GetPadded(-kMarkHaloReach);
  // The caption's ink box, grown by the clearance, is kept out.
  const iplug::IRECT keepOut = caption.GetPadded(kMarkClearance);
  const auto fits = [&](float ox, float oy) {
    const iplug::IRECT box = ink.GetTranslated(ox, oy);
    return room.Contains(box) && !box.Intersects(keepOut) && MarkClearOfKnob(box, k, kMarkClearance);
  };
  // The nearest clear spot, in half-pixel steps: straight out from the knob's centre first (a mark keeps
  // its bearing where it can), then ever further round, so that a mark with no room to move outward
  // slides along the edge instead of being cut by it.
  const float outward = std::atan2(place.MH() - k.cy, place.MW() - k.cx);
  constexpr int kBearings = 32;
  constexpr float kTurn = 2.f * kPi / kBearings;
  for (int step = 0; step <= kMarkSearchSteps; ++step) {
    const float moved = 0.5f * static_cast<float>(step);
    // Step 0 tries the place itself, once. Each later step tries 32 bearings at a radius 0.5 px
    // larger: 1.5 px at step 3, 40 px at the last.
    for (int i = 0; i < (step == 0 ? 1 : kBearings); ++i) {
      // i = 31 gives +16, half a turn, so the bearings span -15 to +16 turns of 11.25 degrees.
      const int side = (i + 1) / 2 * (i % 2 == 1 ? 1 : -1); // 0, +1, -1, +2, -2, ...
      const float a = outward + static_cast<float>(side) * kTurn;
      const float ox = moved * std::cos(a);
      const float oy = moved * std::sin(a);
      if (fits(ox, oy)) {
        return place.GetTranslated(ox, oy);
      }
    }
  }
  // With no clear spot within 40 px, the mark stays at its starting place.
  return place;
}

void ModularKnob::PaintBase(iplug::IGraphics& g, const iplug::IBitmap& base, int cell,
                            const KnobCircle& k) const {
  const float size = CellSize(k);
  const auto c = static_cast<float>(cell);
  g.PathTransformSave();
  // Moves to the on-screen cell's top-left corner, then scales one sheet cell to it, so the base's
  // first cell fills the knob's square.
  g.PathTransformTranslate(k.cx - size / 2.f, k.cy - size / 2.f);
  g.PathTransformScale(size / c);
  g.DrawBitmap(base, {0.f, 0.f, c, c}, 0, 0);
  g.PathTransformRestore();
}

void ModularKnob::PaintTurnedCell(iplug::IGraphics& g, const iplug::IBitmap& sheet,
                                  const KnobCircle& k) const {
  const int cell = sheet.W() / kSheetColumns;
  // The nearest of frames 0 to 128 is drawn, and the leftover fraction is turned at 270/128
  // degrees per frame. Example: v 0.502 gives 64.256, so frame 64 (column 4, row 5) is drawn,
  // turned 0.256 × 270/128 ≈ 0.54 degrees.
  const float v = std::clamp(static_cast<float>(GetValue()), 0.f, 1.f);
  const int frame = static_cast<int>(std::round(v * kLastFrame));
  const float size = CellSize(k);
  const auto c = static_cast<float>(cell);
  g.PathTransformSave();
  g.PathTransformTranslate(k.cx - size / 2.f, k.cy - size / 2.f);
  g.PathTransformScale(size / c);
  // The turn is about the cell's centre: move there, rotate, move back.
  g.PathTransformTranslate(c / 2.f, c / 2.f);
  g.PathTransformRotate((v * kLastFrame - static_cast<float>(frame)) * 270.f / kLastFrame);
  g.PathTransformTranslate(-c / 2.f, -c / 2.f);
  g.DrawBitmap(sheet, {0.f, 0.f, c, c}, cell * (frame % kSheetColumns), cell * (frame / kSheetColumns));
  g.PathTransformRestore();
}
