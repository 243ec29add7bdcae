#include "tools/render/interruption.h"

#include <csignal>
#include <cstdlib>

namespace render {

namespace {

volatile std::sig_atomic_t gSignal = 0;

extern "C" void NoteSignal(int signal) {
  gSignal = signal;
}

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

} // namespace

void NoteInterruptions() {
  struct sigaction action {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART; // a write in progress finishes; the loop then stops
  for (const int signal : kSignals) {
    struct sigaction before {};
    sigaction(signal, &action, &before);
    if (before.sa_handler == SIG_IGN) {
      sigaction(signal, &before, nullptr); // a background job started so stays deaf to Ctrl+C
    }
  }
}

bool Interrupted() {
  return gSignal != 0;
}

void EndAsInterrupted() {
  const int signal = gSignal;
  std::signal(signal, SIG_DFL);
  std::raise(signal);
  std::_Exit(128 + signal); // the signal was blocked by whoever started us
}

} // namespace render
