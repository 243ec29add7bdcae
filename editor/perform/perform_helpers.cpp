#include "editor/perform/perform_helpers.h"

#include "editor/flavor_panel.h"
#include "engine/params.h"
#include "framework/core/iparam.h"
#include "framework/graphics/icontrol.h"
#include "framework/graphics/igraphics.h"
#include "plugin/tarragon.h"

#include <algorithm>

void SetParamFromUI(Tarragon& plugin, int paramId, double plainValue, bool refreshControls) {
  const iplug::IParam& param = *plugin.GetParam(paramId);
  const double normalized = param.ToNormalized(std::clamp(plainValue, param.GetMin(), param.GetMax()));
  // Counted here and sent through the framework's own steps, so that the change is counted once.
  plugin.gestureLog.CountBegin(paramId);
  plugin.BeginInformHostOfParamChangeFromUI(paramId);
  plugin.gestureLog.CountSend(paramId, normalized);
  plugin.SendParameterValueFromUI(paramId, normalized);
  plugin.gestureLog.CountEnd();
  plugin.EndInformHostOfParamChangeFromUI(paramId);
  if (refreshControls) {
    plugin.PushParamToControls(paramId);
  }
}

void EndControlGestures(const iplug::IControl& control, Tarragon& plugin) {
  // A press still held (a group cancel or reset comes from elsewhere) must not reach the control again,
  // nor have the framework end these gestures a second time at its release.
  if (iplug::IGraphics* ui = control.GetUI()) {
    ui->ReleaseCapture(control);
  }
  for (int i = 0; i < control.NVals(); ++i) {
    const int paramId = control.GetParamIdx(i);
    if (paramId >= 0) {
      plugin.gestureLog.CountEnd();
      plugin.EndInformHostOfParamChangeFromUI(paramId);
    }
  }
}

bool IsTwinDual(const Tarragon& plugin) {
  return CurrentFlavor(plugin) == 7 && plugin.GetParam(fe::kParamTwinDual)->Value() >= 0.5;
}

bool IsScreamDual(const Tarragon& plugin) {
  return CurrentFlavor(plugin) == 3 && plugin.GetParam(fe::kParamScreamDual)->Value() >= 0.5;
}

void DrawPerformPlate(iplug::IGraphics& g, const iplug::IRECT& r, const FlavorTheme& theme, bool drawGrid) {
  const iplug::IColor bg = theme.background;
  g.FillRoundRect(
      {bg.A, static_cast<int>(bg.R * 0.7), static_cast<int>(bg.G * 0.7), static_cast<int>(bg.B * 0.7)}, r,
      10.f);
  const iplug::IColor& ink = theme.ink;
  if (drawGrid) {
    const iplug::IColor gridColor{24, ink.R, ink.G, ink.B};
    for (int i = 1; i <= 3; ++i) {
      const float f = static_cast<float>(i) * 0.25f;
      const float x = r.L + (r.R - r.L) * f;
      const float y = r.T + (r.B - r.T) * f;
      g.DrawLine(gridColor, x, r.T + 2.f, x, r.B - 2.f, nullptr, 1.f);
      g.DrawLine(gridColor, r.L + 2.f, y, r.R - 2.f, y, nullptr, 1.f);
    }
  }
  g.DrawRoundRect({89, ink.R, ink.G, ink.B}, r.GetInset(1.f), 9.f, nullptr, 2.f);
}
