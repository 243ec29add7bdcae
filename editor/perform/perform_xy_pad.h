#pragma once

// The XY pad of the perform section: its position sweeps the filter (PERF X as a cutoff, PERF Y as a
// peak) while PERF XY is on; it can be latched, committed into the filter's own cutoff and peak (SET),
// and shows where the filter is now, a fading trail and a glide of its dot back home after a release.

#include "framework/graphics/icontrol.h"

#include <array>
#include <cstdint>
#include <functional>

class Tarragon;

class PerfXYPad : public iplug::IControl {
public:
  PerfXYPad(Tarragon* owner, const iplug::IRECT& bounds);

  void HandleMouseDown(float x, float y, const iplug::IMouseMod& mod) override;
  void HandleMouseUp(float x, float y, const iplug::IMouseMod& mod) override;
  void HandleMouseDrag(float x, float y, float dX, float dY, const iplug::IMouseMod& mod) override;
  void HandleTouchCancel(float x, float y, const iplug::IMouseMod& mod) override;
  void Paint(iplug::IGraphics& g) override;
  void ApplyHostValue(double value, int valIdx = 0) override;
  bool NeedsRedraw() override;
  // True when the pad draws where this parameter (not one of its own) stands: the filter's cutoff and peak.
  bool ShowsParam(int paramIdx) const;
  // The cutoff or peak it shows was set: when its home ring moves, redraws it where it was and where it
  // goes, not the whole pad; nothing when it stays. UI thread.
  void ShowReferenceMoved();

  // The pointer position to PERF X and PERF Y, PERF XY on, a trail point. UI thread.
  void TrackXYPosition(float x, float y);
  // PERF XY off and the pad disengaged; with glide the dot moves home. UI thread.
  void ReleaseXYPad(bool glide);
  // Sets the latch; releasing an engaged, unpressed pad when it goes off. UI thread.
  void ToggleXYLatch(bool on);
  // Writes the pad position into the filter's cutoff and peak, ends the sweep, snaps the smoothing. UI
  // thread.
  void CommitXYPosition();
  // Drops engaged and latched when PERF XY was turned off from outside. UI thread.
  void SyncXYFromHost();
  // Ends the current press at once. UI thread.
  void CancelXYPad();
  // The group reset: nothing of the pad left on or latched, no glide. UI thread.
  void ResetXYPad();

  // Runs whenever the latched or engaged state may have changed. UI thread.
  void SetChangeCallback(std::function<void()> callback) { onChange = std::move(callback); }

  [[nodiscard]] bool IsPressActive() const { return pressActive; }
  [[nodiscard]] bool IsCommitHeld() const { return commitHeld; }
  [[nodiscard]] bool IsLatched() const { return latched; }
  [[nodiscard]] bool IsEngaged() const { return engaged; }
  [[nodiscard]] bool IsGliding() const { return gliding; }
  [[nodiscard]] int TrailCount() const { return trailCount; }

private:
  struct TrailPoint {
    float x = 0.f;
    float y = 0.f; // 1 = top
    std::int64_t timeNs = 0;
  };

  [[nodiscard]] std::int64_t NowNs() const;
  void NotifyChange();
  // value index 0 := 0, sent inside the press or as a gesture of its own.
  void SwitchSweepOff();
  void PaintLabels(iplug::IGraphics& g, const iplug::IColor& ink);
  // Where the cutoff and peak stand (0..1 across and up the pad) and the home ring's centre.
  struct Home {
    float x = 0.f;
    float y = 0.f;
    float ringX = 0.f;
    float ringY = 0.f;
  };
  [[nodiscard]] Home HomePoint() const;
  // What the home ring's strokes can touch.
  [[nodiscard]] static iplug::IRECT RingBounds(float ringX, float ringY);

  Tarragon* plugin; // not owned
  std::function<void()> onChange;
  bool pressActive = false;
  bool commitHeld = false;
  std::uint64_t touchId = 0;
  bool latched = false;
  bool engaged = false;
  bool gliding = false;
  float glideStartX = 0.f;
  float glideStartY = 0.f;
  std::int64_t glideStartNs = 0;
  std::array<TrailPoint, 6> trail{};
  int trailCount = 0;
  int trailHead = 0;
  iplug::IRECT paintedRing; // where the last paint drew the home ring
};
