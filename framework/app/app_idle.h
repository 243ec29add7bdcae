// The standalone program's idle work, done when it is asked for rather than on a timer. Once, a moment
// after start, the audio start: opening the device takes longer than all the rest of the start (RtAudio's
// JACK backend opens a client of its own for each device it describes), so it waits for the window's first
// frame (the frame timer is due sooner). After that the loop wakes for this work only when the wake-up is
// sent: by the plug-in asking for its idle tick (from any thread) and by the audio host when the audio
// server goes away. UI thread.
#pragma once

#include <chrono>
#include <functional>

#include "framework/platform/run_loop.h"
#include "framework/platform/wake_signal.h"

namespace iplug {

class AppIdle {
public:
  static constexpr std::chrono::milliseconds kAudioStartDelay{20};

  struct Jobs {
    std::function<void()> startAudio; // once, kAudioStartDelay after construction
    std::function<void()> onWake;     // each time the wake-up was sent, on the loop's next turn
  };

  AppIdle(platform::RunLoop& loop, platform::WakeSignal& wake, Jobs jobs);
  ~AppIdle();
  AppIdle(const AppIdle&) = delete;
  AppIdle& operator=(const AppIdle&) = delete;

private:
  platform::RunLoop& mLoop;
  platform::WakeSignal& mWake;
  Jobs mJobs;
  platform::TimerId mTimer = 0;
  platform::WatchId mWatch = 0;
};

} // namespace iplug
