#include "editor/modular_knob.h"

#include "editor/flavor_panel.h"
#include "engine/params.h"
#include "framework/graphics/igraphics.h"
#include "plugin/Tarragon.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr float kReadoutRoom = 26.f;
constexpr int kSheetColumns = 12;
constexpr int kLastFrame = 128;

iplug::IColor CaptionHalo(int flavor, const FlavorTheme& row) {
  switch (flavor) {
  case 0:
    return {255, 239, 227, 204};
  case 1:
    return {255, 239, 240, 234};
  case kFlavorTwin:
    return {255, 216, 220, 222};
  default:
    return row.background;
  }
}

const char* KnobCaption(const Tarragon& plugin, int paramIdx, const char* label, int flavor) {
  if (paramIdx == fe::kParamSpeed) {
    const int source = static_cast<int>(plugin.GetParam(fe::kParamSource)->Value());
    return source == 0 ? "release" : source == 1 ? "rate" : "decay";
  }
  if (paramIdx == fe::kParamType && flavor == 1) {
    return "narrow";
  }
  if (paramIdx == fe::kParamCutoff && flavor == 6) {
    return "brightness";
  }
  return label;
}

} // namespace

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
    k.radius = std::min({0.34f * (area.R - area.L), 0.48f * (area.B - area.T - d - 45.f), 46.f});
  }
  return k;
}

ModularKnob::ModularKnob(Tarragon* owner, const iplug::IRECT& bounds, int paramIdx, const char* labelText,
                         bool isBig)
    : IKnobControlBase(bounds.GetPadded(0.f, -kReadoutRoom, 0.f, 0.f), paramIdx), FlavorArt(owner),
      label(labelText), big(isBig) {
  SetTargetRECT(bounds);
  SetTooltip(labelText);
  mText = iplug::IText(14.f, {255, 48, 43, 36}, "Jost-Regular");
  DisablePrompt(false);
}

void ModularKnob::LoadFlavorArt(int flavor) {
  const std::size_t f = static_cast<std::size_t>(flavor);
  if (art[f].W() > 0 || GetUI() == nullptr) {
    return;
  }
  const FlavorTheme& row = ThemeForFlavor(flavor);
  const char* name = (!big && row.smallKnobArt != nullptr) ? row.smallKnobArt : row.knobArt;
  art[f] = GetUI()->LoadBitmap(name, 1, false, 1.f);
  if (art[f].W() > 0) {
    std::string baseName = name;
    baseName.replace(baseName.size() - 4, 4, "-base.png");
    baseArt[f] = GetUI()->LoadBitmap(baseName.c_str(), 1, false, 1.f);
  }
}

void ModularKnob::ReloadFlavorArt() {
  LoadFlavorArt(CurrentFlavor(*plugin));
}

void ModularKnob::Paint(iplug::IGraphics& g) {
  const int flavor = CurrentFlavor(*plugin);
  const FlavorTheme& row = ThemeForFlavor(flavor);
  const iplug::IRECT area = mRECT.GetPadded(0.f, kReadoutRoom, 0.f, 0.f);
  const KnobCircle k = KnobGeometry(area, GetParamIdx(), big);

  const iplug::IRECT captionRect{area.L, k.cy + k.radius + 5.f, area.R, k.cy + k.radius + 34.f};
  const char* caption = KnobCaption(*plugin, GetParamIdx(), label, flavor);
  const iplug::IColor halo = CaptionHalo(flavor, row);
  iplug::IText style(big ? 27.f : 24.f, halo, "Jost-Medium");
  for (const auto& [dx, dy] : {std::pair{-0.65f, 0.f}, {0.65f, 0.f}, {0.f, -0.65f}, {0.f, 0.65f}}) {
    g.DrawText(style, caption, captionRect.GetTranslated(dx, dy));
  }
  style.FGColor = row.ink;
  g.DrawText(style, caption, captionRect);

  const iplug::IBitmap& sheet = art[static_cast<std::size_t>(flavor)];
  const iplug::IBitmap& base = baseArt[static_cast<std::size_t>(flavor)];
  if (sheet.W() == 0 || base.W() == 0) {
    return;
  }
  const int cell = sheet.W() / kSheetColumns;
  const float v = std::clamp(static_cast<float>(GetValue()), 0.f, 1.f);
  const int frame = static_cast<int>(std::round(v * kLastFrame));
  const float size = 2.f * k.radius / 0.86f;
  const auto c = static_cast<float>(cell);
  g.PathTransformSave();
  g.PathTransformTranslate(k.cx - size / 2.f, k.cy - size / 2.f);
  g.PathTransformScale(size / c);
  g.DrawBitmap(base, {0.f, 0.f, c, c}, 0, 0);
  g.PathTransformTranslate(c / 2.f, c / 2.f);
  g.PathTransformRotate((v * kLastFrame - static_cast<float>(frame)) * 270.f / kLastFrame);
  g.PathTransformTranslate(-c / 2.f, -c / 2.f);
  g.DrawBitmap(sheet, {0.f, 0.f, c, c}, cell * (frame % kSheetColumns), cell * (frame / kSheetColumns));
  g.PathTransformRestore();
}
