/*
 * Paints one push-button cap in layers, from the shadow up to the indicator bar, using either the
 * lit or the unlit palette. None of the colours depend on the flavor.
 */
#include "editor/lit_button_painter.h"

#include "framework/graphics/igraphics.h"

namespace {

struct LitButtonColours {
  iplug::IColor face;
  iplug::IColor highlight;
  iplug::IColor labelText;
  iplug::IColor wideIndicator;
  iplug::IColor narrowIndicator;
};

// The caps are the same for every flavor: they are hardware, not print.
constexpr iplug::IColor kShadow{85, 0, 0, 0};
constexpr iplug::IColor kBody{255, 40, 43, 42};
constexpr iplug::IColor kGlow{60, 255, 189, 76};
constexpr LitButtonColours kUnlit{
    {255, 62, 65, 62}, {70, 255, 241, 207}, {255, 203, 207, 196}, {255, 30, 33, 30}, {255, 99, 102, 93}};
constexpr LitButtonColours kLit{
    {255, 113, 88, 51}, {150, 255, 241, 207}, {255, 255, 229, 170}, {40, 255, 185, 68}, {255, 242, 191, 100}};

} // namespace

iplug::IRECT DrawLitButton(iplug::IGraphics& g, const iplug::IRECT& r, const char* label, bool lit,
                           bool pressed, float fontSize) {
  const LitButtonColours& colours = lit ? kLit : kUnlit;
  // Pressing moves the face, label and indicator down one pixel, while the shadow and body stay
  // put.
  const float p = pressed ? 1.f : 0.f;

  // The shadow is the body's shape moved 2 px down. It is drawn first so the body covers all but
  // its lower edge.
  g.FillRoundRect(kShadow, {r.L, r.T + 2.f, r.R, r.B + 2.f}, 5.f);
  g.FillRoundRect(kBody, r, 5.f);
  const iplug::IRECT inner{r.L + 2.f, r.T + 2.f + p, r.R - 2.f, r.B - 2.f + p};
  g.FillRoundRect(colours.face, inner, 3.f);
  g.DrawLine(colours.highlight, inner.L + 3.f, inner.T + 1.f, inner.R - 3.f, inner.T + 1.f, nullptr, 1.f);

  // The label is centred in a box ending 5 px above the face's bottom, which leaves room for the
  // indicator bar.
  const iplug::IRECT labelRect{inner.L, inner.T, inner.R, inner.B - 5.f};
  iplug::IText style(fontSize, kGlow, "Jost-Regular");
  if (lit) {
    // The glow is the label drawn in a translucent colour one pixel left and one pixel right,
    // before the label itself.
    g.DrawText(style, label, labelRect.GetTranslated(-1.f, 0.f));
    g.DrawText(style, label, labelRect.GetTranslated(1.f, 0.f));
  }
  style.FGColor = colours.labelText;
  g.DrawText(style, label, labelRect);

  const float cx = (inner.L + inner.R) / 2.f;
  const float y = inner.B - 4.f;
  // A 4 px thick bar sits under a 1.5 px thin one, 18 and 16 px long, both centred 4 px above the
  // face's bottom.
  g.DrawLine(colours.wideIndicator, cx - 9.f, y, cx + 9.f, y, nullptr, 4.f);
  g.DrawLine(colours.narrowIndicator, cx - 8.f, y, cx + 8.f, y, nullptr, 1.5f);
  return inner;
}
