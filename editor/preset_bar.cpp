#include "editor/preset_bar.h"

#include "editor/flavor_panel.h"
#include "framework/graphics/igraphics.h"
#include "plugin/Tarragon.h"

PresetBar::PresetBar(Tarragon* owner) : IControl({90.f, 5.f, 370.f, 31.f}), plugin(owner) {
  SetTooltip("Presets");
}

void PresetBar::Paint(iplug::IGraphics& g) {
  const iplug::IColor ink = ThemeForFlavor(CurrentFlavor(*plugin)).ink;
  g.DrawRoundRect(ink, mRECT, 6.f, nullptr, 1.f);
}
