#pragma once

// Runs a shutdown step on a worker thread and waits a bounded time for it: a driver that hangs while
// closing must not keep the program from exiting.

#include <chrono>
#include <functional>

namespace iplug {

// The program waits this long for the audio host to close at exit.
inline constexpr std::chrono::milliseconds kAudioTeardownLimit{3000};

// Starts `step` on a new thread and waits up to `limit`; true when it finished in time. On false the
// thread is left running (detached): whatever `step` uses must stay alive until the process ends. Main
// thread.
[[nodiscard]] bool RunWithTimeLimit(std::function<void()> step, std::chrono::milliseconds limit);

} // namespace iplug
