// LinuxDriver: the host record that owns the runner, the input and the port, the 16 ms tick and the filter
// that keeps the real mouse away from the editor while a script runs.
#include "uidriver/linux_driver.h"

#include "framework/platform/window.h"
#include "uidriver/linux_driver_state.h"
#include "uidriver/stdout_echo.h"

#include <chrono>

namespace mwui {

struct LinuxHost {
  platform::Window& window;
  std::unique_ptr<Port> port;
  LinuxInput input;
  std::unique_ptr<Runner> runner;
  int depth = 0;
  bool closed = false;
  platform::TimerId timer = 0;
  int filter = 0;

  LinuxHost(platform::Window& w, std::function<float()> uiScale)
      : window(w), input(w, std::move(uiScale), &closed) {}
  // The runner goes first (it closes the results file), then the input, then the port.
  ~LinuxHost() { runner.reset(); }
};

namespace {

LinuxHost* gActiveHost = nullptr;

Instant NowOf(const platform::Window& window) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(window.Loop().Now().time_since_epoch()).count();
}

bool IsMouseEvent(const platform::Event& e) {
  switch (e.type) {
  case platform::EventType::MouseDown:
  case platform::EventType::MouseUp:
  case platform::EventType::MouseMove:
  case platform::EventType::Wheel:
  case platform::EventType::TouchCancel:
    return true;
  default:
    return false;
  }
}

void StopTicking(LinuxHost& host) {
  if (host.timer != 0) {
    host.window.Loop().RemoveTimer(host.timer);
    host.timer = 0;
  }
}

// Every 16 ms, and whenever a nested modal loop serves the timer.
void TimerProc() {
  LinuxHost* host = gActiveHost;
  if (host == nullptr || host->closed) {
    return;
  }
  const bool nested = host->depth > 0;
  if (nested) {
    // A key is being sent further up the stack; the modal loop runs with the real keyboard state.
    host->input.RestoreKeyboard();
  }
  ++host->depth;
  host->runner->OnTick(NowOf(host->window), nested);
  --host->depth;
  if (host->closed) {
    if (host->depth == 0) {
      delete host;
    }
    return;
  }
  if (host->runner->Finished() && host->depth == 0) {
    StopTicking(*host);
    DriverFlags().dropRealMouse = false;
  }
}

} // namespace

DriverFlagSet& DriverFlags() {
  static DriverFlagSet flags;
  return flags;
}

bool IsDroppingRealMouse() {
  return DriverFlags().dropRealMouse;
}

LinuxDriver::LinuxDriver(const DriverConfig& config, platform::Window& window, std::unique_ptr<Port> port,
                         ScriptPaths paths, RunnerSettings settings)
    : host(new LinuxHost(window, config.uiScale)) {
  host->port = std::move(port);
  host->filter = window.AddFilter([](platform::Window&, const platform::Event& e) {
    const DriverFlagSet& flags = DriverFlags();
    return flags.dropRealMouse && !flags.injecting && IsMouseEvent(e);
  });
  DriverFlags().dropRealMouse = true;
  host->runner = std::make_unique<Runner>(host->port.get(), &host->input, std::move(paths),
                                          std::move(settings), NowOf(window));
  gActiveHost = host;
  host->timer = window.Loop().AddTimer(std::chrono::milliseconds(16), TimerProc);
  if (host->timer == 0) {
    EchoToStandardOutput("MWUI {\"info\":{\"stage\":\"SetTimer failed\"}}\n");
  }
}

LinuxDriver::~LinuxDriver() {
  StopTicking(*host);
  DriverFlags().dropRealMouse = false;
  host->window.RemoveFilter(host->filter);
  if (gActiveHost == host) {
    gActiveHost = nullptr;
  }
  host->closed = true;
  // Inside a tick the host lives on until the outermost tick returns and frees it.
  if (host->depth == 0) {
    delete host;
  }
}

} // namespace mwui
