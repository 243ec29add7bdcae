#include "uidriver/stdout_echo.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <ctime>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace mwui {

namespace {

// A pipe that polls writable has room for at least this many bytes, so a chunk of this size never blocks.
constexpr std::size_t kChunkBytes = PIPE_BUF;

// Blocks SIGPIPE on this thread for the lifetime of the object and swallows one that the writes raised,
// so that the host's own disposition of SIGPIPE is left as it was.
class SigpipeGuard {
public:
  SigpipeGuard() {
    sigemptyset(&mPipe);
    sigaddset(&mPipe, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    mWasPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &mPipe, &mOld);
  }
  ~SigpipeGuard() {
    if (mRaised && !mWasPending) {
      const timespec zero{0, 0};
      while (sigtimedwait(&mPipe, nullptr, &zero) == -1 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &mOld, nullptr);
  }
  SigpipeGuard(const SigpipeGuard&) = delete;
  SigpipeGuard& operator=(const SigpipeGuard&) = delete;
  void NoteRaised() { mRaised = true; }

private:
  sigset_t mPipe{};
  sigset_t mOld{};
  bool mWasPending = false;
  bool mRaised = false;
};

} // namespace

bool WriteWithoutBlocking(int fd, std::string_view bytes) {
  SigpipeGuard guard;
  while (!bytes.empty()) {
    pollfd ready{fd, POLLOUT, 0};
    int polled = 0;
    do {
      polled = poll(&ready, 1, 0);
    } while (polled < 0 && errno == EINTR);
    if (polled != 1 || (ready.revents & POLLOUT) == 0 || (ready.revents & (POLLERR | POLLNVAL)) != 0) {
      return false;
    }
    const std::size_t chunk = std::min(bytes.size(), kChunkBytes);
    ssize_t written = 0;
    do {
      written = write(fd, bytes.data(), chunk);
    } while (written < 0 && errno == EINTR);
    if (written < 0) {
      if (errno == EPIPE) {
        guard.NoteRaised();
      }
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

void EchoToStandardOutput(std::string_view bytes) {
  // A line that cannot be written whole is dropped; the results file still holds it.
  static_cast<void>(WriteWithoutBlocking(STDOUT_FILENO, bytes));
}

} // namespace mwui
