#pragma once

// The two interfaces through which the plug-in base reaches outward: to the host (implemented by each
// wrapper: VST3, standalone, a test host) and to an open editor (implemented by the graphics layer).
// Keeping both abstract lets the core know nothing of a host API or of graphics.

namespace iplug {

class IHost {
public:
  virtual ~IHost() = default;

  // A gesture on a parameter begins, a new normalised value inside or outside a gesture, the gesture
  // ends. UI thread.
  virtual void BeginEdit(int paramIdx) = 0;
  virtual void PerformEdit(int paramIdx, double normalized) = 0;
  virtual void EndEdit(int paramIdx) = 0;

  // The plug-in's latency changed to samples. Called from the set-up thread (processing preparation) or
  // the UI thread (idle tick); the wrapper tells its host when the host allows it.
  virtual void LatencyChanged(int samples) = 0;

  // The plug-in has work for its idle tick: the wrapper runs Plugin::OnIdleTick soon on the UI thread.
  // Wrappers tick only when asked, never on a timer of their own. Any thread, the audio thread included:
  // real-time safe (at most one non-blocking write). Default: nothing (a host that ticks by hand).
  virtual void IdleRequested() {}
};

class IEditorView {
public:
  virtual ~IEditorView() = default;

  // Gives the normalised value to every control bound to the parameter (without sending it back). UI thread.
  virtual void ApplyParamValueToControls(int paramIdx, double normalized) = 0;

  // Resizes the editor to width x height logical pixels at its current draw scale and asks the window
  // (and the host) to follow. UI thread.
  virtual void ResizeEditor(int width, int height) = 0;

  // The factor between the editor's logical pixels and the screen's pixels. UI thread.
  [[nodiscard]] virtual float GetScreenScale() const = 0;
};

} // namespace iplug
