#include "framework/platform/headless.h"

#include <algorithm>
#include <cstring>

namespace platform {

HeadlessWindow::HeadlessWindow(HeadlessSystem& system, const WindowOptions& options)
    : Window(options), mSystem(system) {
  mSystem.mWindows.push_back(this);
}

HeadlessWindow::~HeadlessWindow() {
  std::erase(mSystem.mWindows, this);
}

bool HeadlessWindow::Realize() {
  mRealized = true;
  return true;
}

void HeadlessWindow::Show() {
  if (!mRealized || mVisible) {
    return;
  }
  mVisible = true;
  Post(MakeEvent(EventType::Expose, mOptions.width, mOptions.height));
}

void HeadlessWindow::Hide() {
  mVisible = false;
}

void HeadlessWindow::SetSize(int width, int height) {
  mOptions.width = width;
  mOptions.height = height;
  Post(MakeEvent(EventType::Configure, width, height));
}

void HeadlessWindow::SetPosition(int x, int y) {
  mX = x;
  mY = y;
}

void HeadlessWindow::Raise() {
  ++mRaises;
  Show();
}

void HeadlessWindow::Present(const unsigned char* pixels, int width, int height, int stride, PixelRect area) {
  if (!mRealized || !pixels || width <= 0 || height <= 0) {
    return;
  }
  ++mPresents;
  if (width != mFrameW || height != mFrameH) {
    mFrameW = width;
    mFrameH = height;
    mFrame.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0xFF000000u);
  }
  const int x0 = std::clamp(area.x, 0, width);
  const int y0 = std::clamp(area.y, 0, height);
  const int x1 = std::clamp(area.x + area.width, x0, width);
  const int y1 = std::clamp(area.y + area.height, y0, height);
  for (int y = y0; y < y1; ++y) {
    std::memcpy(mFrame.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x0,
                pixels + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(x0) * 4,
                static_cast<std::size_t>(x1 - x0) * 4);
  }
}

std::uint32_t HeadlessWindow::PixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= mFrameW || y >= mFrameH) {
    return 0;
  }
  return mFrame[static_cast<std::size_t>(y) * static_cast<std::size_t>(mFrameW) +
                static_cast<std::size_t>(x)];
}

RunLoop& HeadlessWindow::Loop() const {
  return mSystem.Loop();
}

std::unique_ptr<Window> HeadlessSystem::CreateWindow(const WindowOptions& options) {
  return std::make_unique<HeadlessWindow>(*this, options);
}

bool HeadlessSystem::DeliverAllPosted() {
  bool any = false;
  // Copy: handlers may create or destroy windows.
  const auto windows = mWindows;
  for (HeadlessWindow* w : windows) {
    if (std::find(mWindows.begin(), mWindows.end(), w) != mWindows.end()) {
      any = w->DeliverPosted() || any;
    }
  }
  return any;
}

void HeadlessLoop::RunPending() {
  mWatches.WaitAndDispatch({}, 0);
  mSystem.DeliverAllPosted();
  mTimers.FireDue(mNow);
}

namespace {

// The longest real wait of one modal step while a child's answer is awaited.
constexpr std::chrono::milliseconds kMaxPacedWait{100};

} // namespace

void HeadlessLoop::PaceRealTime(TimePoint until) {
  if (!mWatches.AnyRealTime()) {
    return;
  }
  const auto gap = std::chrono::ceil<std::chrono::milliseconds>(until - mNow);
  const auto wait = std::clamp(gap, std::chrono::milliseconds(0), kMaxPacedWait);
  if (wait.count() > 0) {
    mWatches.WaitAndDispatch({}, static_cast<int>(wait.count()));
  }
}

void HeadlessLoop::AdvanceBy(std::chrono::milliseconds dt) {
  const TimePoint target = mNow + dt;
  RunPending();
  for (TimePoint next = mTimers.NextDue(); next <= target; next = mTimers.NextDue()) {
    PaceRealTime(next);
    mNow = std::max(mNow, next);
    RunPending();
  }
  PaceRealTime(target);
  // A nested modal loop may have run the clock past the target; time never goes back.
  mNow = std::max(mNow, target);
  RunPending();
}

bool HeadlessLoop::RunModal(const std::function<bool()>& done) {
  for (int step = 0; step < kMaxModalSteps; ++step) {
    if (done()) {
      return true;
    }
    // What a watch brought may be what the caller waits for: looked at before the loop sleeps again.
    if (mWatches.WaitAndDispatch({}, 0) && done()) {
      return true;
    }
    if (mSystem.DeliverAllPosted()) {
      continue;
    }
    const TimePoint next = mTimers.NextDue();
    if (next == TimePoint::max()) {
      if (mWatches.Empty()) {
        return done();
      }
      // Only a watched descriptor (a child's answer) can move things on: wait for it in real time.
      mWatches.WaitAndDispatch({}, -1);
      continue;
    }
    if (mWatches.AnyRealTime()) {
      // A child answers in real time: as much real time passes as the clock is about to jump, and an
      // answer that comes meanwhile is looked at before the clock moves.
      const auto gap = std::chrono::ceil<std::chrono::milliseconds>(next - mNow);
      const auto wait = std::clamp(gap, std::chrono::milliseconds(0), kMaxPacedWait);
      if (mWatches.WaitAndDispatch({}, static_cast<int>(wait.count()))) {
        continue;
      }
    }
    mNow = std::max(mNow, next);
    mTimers.FireDue(mNow);
  }
  return done();
}

} // namespace platform
