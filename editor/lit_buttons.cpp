#include "editor/lit_buttons.h"

#include "editor/flavor_panel.h"
#include "framework/graphics/igraphics.h"
#include "plugin/Tarragon.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kCaptionHeight = 18.f;
constexpr float kGap = 4.f;

} // namespace

LitButtons::LitButtons(Tarragon* owner, const iplug::IRECT& bounds, int paramIdx,
                       std::vector<std::string> segmentLabels, const char* captionText,
                       iplug::IActionFunction action)
    : IControl(bounds, paramIdx, std::move(action)), plugin(owner), segments(std::move(segmentLabels)),
      caption(captionText) {}

iplug::IRECT LitButtons::ButtonRect(std::size_t index) const {
  const float top = caption != nullptr ? mRECT.T + kCaptionHeight : mRECT.T;
  const auto n = static_cast<float>(std::max<std::size_t>(segments.size(), 1));
  const float width = (mRECT.W() - kGap * (n - 1.f)) / n;
  const float left = mRECT.L + static_cast<float>(index) * (width + kGap);
  return {left, top, left + width, mRECT.B};
}

std::size_t LitButtons::LitIndex() const {
  if (segments.size() <= 1) {
    return GetValue() > 0.5 ? 0 : segments.size();
  }
  const double steps = static_cast<double>(segments.size() - 1);
  return static_cast<std::size_t>(std::clamp(std::round(GetValue() * steps), 0.0, steps));
}

void LitButtons::HandleMouseDown(float x, float y, const iplug::IMouseMod& mod) {
  if (mod.R) {
    return;
  }
  if (segments.size() <= 1) {
    SetValue(GetValue() > 0.5 ? 0.0 : 1.0);
    SetDirty(true);
    return;
  }
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (ButtonRect(i).Contains(x, y)) {
      SetValue(static_cast<double>(i) / static_cast<double>(segments.size() - 1));
      SetDirty(true);
      return;
    }
  }
}

void LitButtons::Paint(iplug::IGraphics& g) {
  const FlavorTheme& row = ThemeForFlavor(CurrentFlavor(*plugin));
  if (caption != nullptr) {
    g.DrawText(iplug::IText(13.f, row.ink, "Jost-Regular"), caption,
               {mRECT.L, mRECT.T, mRECT.R, mRECT.T + kCaptionHeight});
  }
  const bool flip = GetParamIdx() == iplug::kNoParameter;
  const std::size_t lit = LitIndex();
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const iplug::IRECT r = ButtonRect(i);
    const bool on = i == lit;
    g.FillRoundRect({255, 40, 43, 42}, r, 5.f);
    g.FillRoundRect(on ? iplug::IColor{255, 113, 88, 51} : iplug::IColor{255, 62, 65, 62}, r.GetInset(2.f),
                    3.f);
    const char* text = flip ? (GetValue() > 0.5 ? "front" : "back") : segments[i].c_str();
    g.DrawText(iplug::IText(12.f, on ? iplug::IColor{255, 255, 229, 170} : iplug::IColor{255, 203, 207, 196},
                            "Jost-Regular"),
               text, r);
  }
}
