/*
 * Implements a pill that tracks one press, by button and touch id, and runs its release callback
 * only when that press ends over it while the chip is enabled. Painting follows the current
 * flavor's theme: filled when on, outlined when off, faded to 0.4 when disabled.
 */
#include "editor/perform/perform_chip.h"

#include "editor/flavor_panel.h"
#include "framework/graphics/igraphics.h"
#include "plugin/tarragon.h"

#include <utility>

namespace {

// Keeps the colour's red, green and blue and replaces its alpha.
iplug::IColor WithAlpha(const iplug::IColor& c, int alpha) {
  return {alpha, c.R, c.G, c.B};
}

} // namespace

PerfChip::PerfChip(const iplug::IRECT& bounds, const char* labelText, ReleaseCallback releaseCallback)
    : IControl(bounds), label(labelText), onRelease(std::move(releaseCallback)) {
  SetDblAsSingleClick(true);
}

void PerfChip::HandleMouseDown(float, float, const iplug::IMouseMod& mod) {
  // Right-button presses, and any press while one is tracked, are ignored; the stored touch id
  // picks out the matching release.
  if (mod.R || pressActive) {
    return;
  }
  // A chip shows no pressed state, so nothing is redrawn.
  pressActive = true;
  touchId = mod.touchId;
}

void PerfChip::HandleMouseUp(float x, float y, const iplug::IMouseMod& mod) {
  if (!IsTrackedPress(mod)) {
    return;
  }
  pressActive = false;
  // A press released outside the target, or while the chip is disabled, ends without running the
  // callback.
  if (enabled && mTargetRECT.Contains(x, y) && onRelease) {
    onRelease(*this);
  }
}

void PerfChip::HandleTouchCancel(float, float, const iplug::IMouseMod& mod) {
  if (IsTrackedPress(mod)) {
    pressActive = false;
  }
}

void PerfChip::Paint(iplug::IGraphics& g) {
  const auto* plugin = dynamic_cast<const Tarragon*>(GetDelegate());
  // Falls back to flavor 0's theme when the delegate is not the plug-in.
  const FlavorTheme& row = ThemeForFlavor(plugin != nullptr ? CurrentFlavor(*plugin) : 0);
  const double opacity = enabled ? 1.0 : 0.4;
  const int labelAlpha = static_cast<int>(255.0 * opacity);
  if (on) {
    g.FillRoundRect(WithAlpha(row.ink, labelAlpha), mRECT, 6.f);
  } else {
    // The outline is drawn at 35% of the label's alpha and inset 0.75 px, so the 1.5 px stroke
    // stays inside the rectangle.
    g.DrawRoundRect(WithAlpha(row.ink, static_cast<int>(255.0 * 0.35 * opacity)), mRECT.GetInset(0.75f),
                    5.25f, nullptr, 1.5f);
  }
  const iplug::IColor textColor = WithAlpha(on ? row.background : row.ink, labelAlpha);
  g.DrawText(iplug::IText(12.f, textColor, "Jost-Regular"), label, mRECT);
}
