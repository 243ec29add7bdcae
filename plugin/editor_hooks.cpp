/*
 * Connects the editor to the plug-in: edit gestures are counted in gestureLog before the base
 * class forwards them, and the optional editor hooks update controls and start the driver.
 */
#include "plugin/tarragon.h"

namespace {

bool IsPerformParam(int id) {
  return id >= fe::kParamPerfXy && id <= fe::kParamPerfStrike;
}

} // namespace

void Tarragon::BeginEditFromEditor(int paramIdx) {
  gestureLog.CountBegin(paramIdx);
  Plugin::BeginEditFromEditor(paramIdx);
}

void Tarragon::SendValueFromEditor(int paramIdx, double normalized) {
  gestureLog.CountSend(paramIdx, normalized);
  Plugin::SendValueFromEditor(paramIdx, normalized);
}

void Tarragon::EndEditFromEditor(int paramIdx) {
  gestureLog.CountEnd();
  Plugin::EndEditFromEditor(paramIdx);
}

void Tarragon::OnEditorParamChange(int paramIdx, iplug::EParamSource) {
  iplug::igraphics::IGraphics* graphics = GetUI();
  // Perform parameters get no control update from here.
  if (IsPerformParam(paramIdx) || graphics == nullptr) {
    return;
  }
  if (const auto& update = EditorHooksForInstance().updateForParam) {
    update(*graphics, *this, paramIdx);
  }
}

void Tarragon::OnEditorOpened() {
  Plugin::OnEditorOpened();
  // No second driver is started while one exists, and none without a UI; driverStarted is set only
  // when the hook returned a driver.
  if (driver != nullptr || GetUI() == nullptr) {
    return;
  }
  if (const auto& start = EditorHooksForInstance().startDriver) {
    driver = start(*this);
    if (driver != nullptr) {
      driverStarted = true;
    }
  }
}

void Tarragon::OnEditorClosed() {
  driver.reset();
  // The reset callback runs once per close, then is cleared.
  if (performResetCallback) {
    performResetCallback();
    performResetCallback = nullptr;
  }
}

float Tarragon::EditorScreenScale() const {
  const iplug::IEditorView* view = GetEditorView();
  return view != nullptr ? view->GetScreenScale() : 1.0F;
}
