// The headless backend: windows without a display, a virtual clock that only moves when told, and the
// last presented frame kept for inspection. Tests drive it deterministically. UI thread only.
#pragma once

#include "framework/platform/window_system.h"

#include <vector>

namespace platform {

class HeadlessSystem;

class HeadlessWindow final : public Window {
public:
  HeadlessWindow(HeadlessSystem& system, const WindowOptions& options);
  ~HeadlessWindow() override;

  bool Realize() override;
  void Show() override;
  void Hide() override;
  void SetSize(int width, int height) override;
  void SetPosition(int x, int y) override;
  void Raise() override;
  void Present(const unsigned char* pixels, int width, int height, int stride, PixelRect area) override;
  using Window::Present;
  std::uintptr_t NativeHandle() const override { return reinterpret_cast<std::uintptr_t>(this); }
  RunLoop& Loop() const override;

  bool IsRealized() const { return mRealized; }
  int X() const { return mX; }
  int Y() const { return mY; }
  int RaiseCount() const { return mRaises; }
  int PresentCount() const { return mPresents; }
  // What the window shows: the presented areas of the frames so far, premultiplied ARGB32 rows of
  // width * 4 bytes (a frame of another size starts it afresh, black outside the area).
  const std::vector<std::uint32_t>& LastFrame() const { return mFrame; }
  int FrameWidth() const { return mFrameW; }
  int FrameHeight() const { return mFrameH; }
  std::uint32_t PixelAt(int x, int y) const;

private:
  HeadlessSystem& mSystem;
  bool mRealized = false;
  int mX = 0;
  int mY = 0;
  int mRaises = 0;
  int mPresents = 0;
  std::vector<std::uint32_t> mFrame;
  int mFrameW = 0;
  int mFrameH = 0;
};

class HeadlessLoop final : public RunLoop {
public:
  explicit HeadlessLoop(HeadlessSystem& system) : mSystem(system) {}
  TimePoint Now() const override { return mNow; }
  // Modal loops deliver posted events and, when nothing is left to do, jump the virtual clock to the next
  // timer; without timers they wait (in real time) for a watched descriptor. While a descriptor that
  // answers in real time is watched (a child's), the clock moves no faster than real time, so that it
  // does not outrun the child. They give up (false) when no event, no timer and no watched descriptor is
  // left, or after `kMaxModalSteps` steps.
  bool RunModal(const std::function<bool()>& done) override;
  // Moves the clock forward, firing each timer at its due time on the way; like a modal loop, no faster
  // than real time while a descriptor that answers in real time is watched.
  void AdvanceBy(std::chrono::milliseconds dt);
  // Serves the watched descriptors that are ready (in real time), delivers posted events and fires the
  // timers due now.
  void RunPending();

  static constexpr int kMaxModalSteps = 1'000'000;

private:
  // Lets as much real time pass as the clock is about to move to `until` (a bounded step) while a child's
  // answer is awaited, serving what arrives meanwhile.
  void PaceRealTime(TimePoint until);

  HeadlessSystem& mSystem;
  TimePoint mNow{std::chrono::seconds(1000)};
};

class HeadlessSystem final : public WindowSystem {
public:
  HeadlessSystem() : mLoop(*this) {}
  std::unique_ptr<Window> CreateWindow(const WindowOptions& options) override;
  HeadlessLoop& Loop() override { return mLoop; }
  float ScreenScale() const override { return mScreenScale; }
  void SetScreenScale(float scale) { mScreenScale = scale; }
  const std::vector<HeadlessWindow*>& Windows() const { return mWindows; }

private:
  friend class HeadlessWindow;
  friend class HeadlessLoop;
  bool DeliverAllPosted();
  HeadlessLoop mLoop;
  std::vector<HeadlessWindow*> mWindows;
  float mScreenScale = 1.f;
};

} // namespace platform
