// Start to window shown, timed once: watches the X display for top-level windows being mapped, starts
// the program given on the command line, and prints the milliseconds from just before its exec to the
// mapping of its window with the given title. The X server reports the mapping itself, so no polling
// delay is added. Then stops the program with SIGTERM and waits for it. bench/standalone_window.sh runs
// it repeatedly under Xvfb.
//
// Usage: tarragon-window-shown <title> <seconds to wait> <program> [arguments...]
// Prints "<ms>" on success; exits 1 when the window did not appear in time, 2 on bad usage.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;

namespace {

double NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

bool HasTitle(Display* display, Window window, const char* title) {
  char* name = nullptr;
  const bool match =
      XFetchName(display, window, &name) != 0 && name != nullptr && std::strcmp(name, title) == 0;
  if (name != nullptr) {
    XFree(name);
  }
  return match;
}

// A window reported as mapped may be destroyed before its name is read; that is no error for us.
int IgnoreXErrors(Display*, XErrorEvent*) {
  return 0;
}

void Stop(pid_t pid) {
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <title> <seconds to wait> <program> [arguments...]\n", argv[0]);
    return 2;
  }
  const char* title = argv[1];
  const double timeoutMs = std::atof(argv[2]) * 1e3;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "no X display\n");
    return 2;
  }
  XSetErrorHandler(IgnoreXErrors);
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);

  const double start = NowMs();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[3], nullptr, nullptr, argv + 3, environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", argv[3]);
    return 2;
  }
  double shownMs = -1.0;
  while (shownMs < 0.0 && NowMs() - start < timeoutMs) {
    if (XPending(display) == 0) {
      pollfd fd{ConnectionNumber(display), POLLIN, 0};
      poll(&fd, 1, 50);
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify && HasTitle(display, event.xmap.window, title)) {
      shownMs = NowMs() - start;
    }
  }
  Stop(pid);
  XCloseDisplay(display);
  if (shownMs < 0.0) {
    std::fprintf(stderr, "no window \"%s\" within %s s\n", title, argv[2]);
    return 1;
  }
  std::printf("%.1f\n", shownMs);
  return 0;
}
