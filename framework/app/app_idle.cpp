/*
 * Registers a one-shot audio-start timer and a wake-signal watch on the loop, and the destructor
 * removes whatever is still registered.
 */
#include "framework/app/app_idle.h"

namespace iplug {

AppIdle::AppIdle(platform::RunLoop& loop, platform::WakeSignal& wake, Jobs jobs)
    : mLoop(loop), mWake(wake), mJobs(std::move(jobs)) {
  mTimer = mLoop.AddTimer(kAudioStartDelay, [this] {
    mLoop.RemoveTimer(mTimer); // once
    // Zero tells the destructor the timer is already gone.
    mTimer = 0;
    mJobs.startAudio();
  });
  mWatch = mLoop.WatchFd(mWake.Fd(), [this] {
    if (mWake.Take()) {
      mJobs.onWake();
    }
  });
}

AppIdle::~AppIdle() {
  mLoop.UnwatchFd(mWatch);
  if (mTimer != 0) {
    mLoop.RemoveTimer(mTimer);
  }
}

} // namespace iplug
