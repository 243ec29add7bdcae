/*
 * Restyles one control for a flavor by testing which of three kinds it is, flavor art, slider or
 * text label; each matching test applies independently, so a control of several kinds gets every
 * matching treatment, and a control of none is left unchanged.
 */
#include "editor/apply_flavor_theme.h"

#include "editor/flavor_art.h"
#include "framework/graphics/stock_controls.h"

void ApplyFlavorTheme(int flavor, const FlavorTheme& row, iplug::IControl& control) {
  if (auto* art = dynamic_cast<FlavorArt*>(&control)) {
    art->LoadFlavorArt(flavor);
  }
  if (auto* slider = dynamic_cast<iplug::IVSliderControl*>(&control)) {
    const iplug::IText text(14.f, row.ink, "Jost-Regular");
    // Builds on the slider's current style, so any setting not overridden here carries over.
    const iplug::IVStyle style = slider->GetStyle()
                                     .WithLabelText(text)
                                     .WithValueText(text)
                                     .WithColor(iplug::kBG, {0, 0, 0, 0})
                                     .WithColor(iplug::kFG, row.background)
                                     .WithColor(iplug::kPR, row.ink)
                                     .WithColor(iplug::kFR, row.ink)
                                     .WithColor(iplug::kX1, row.ink)
                                     .WithDrawShadows(false);
    slider->SetStyle(style);
  }
  if (auto* label = dynamic_cast<iplug::ITextControl*>(&control)) {
    // Copies the label's current text so its font and size stay and only the color changes.
    iplug::IText text = label->GetText();
    text.FGColor = row.ink;
    label->SetText(text);
  }
}
