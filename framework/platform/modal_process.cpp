#include "framework/platform/modal_process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

// What such a program prints is a path or a word; a program that floods its output is cut off here.
constexpr std::size_t kMaxOutputBytes = 64 * 1024;

} // namespace

ModalProcessResult ModalProcess::Run(RunLoop& loop, const TopLevel* owner, std::string title,
                                     const std::vector<std::string>& args) {
  ModalProcessResult result;
  if (args.empty()) {
    return result;
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  std::vector<char*> argv;
  for (const std::string& a : args) {
    argv.push_back(const_cast<char*>(a.c_str()));
  }
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    return result;
  }
  result.started = true;

  ModalProcess prompt(owner, std::move(title));
  prompt.mPid = pid;
  prompt.mPipe = fds[0];
  WindowRegistry::Instance().Add(&prompt);
  bool served = false;
  {
    const ModalScope modal(&prompt);
    // The loop sleeps until something happens; the program's output and its end (the pipe closing) wake
    // it. Each look at the program waits a little in real time, so a program that closed its output but
    // has not ended yet does not make the loop spin.
    const WatchId watch = loop.WatchFd(prompt.mPipe, [] {});
    served = loop.RunModal([&prompt] { return prompt.Poll(2); });
    loop.UnwatchFd(watch);
  }
  WindowRegistry::Instance().Remove(&prompt);
  if (!prompt.mFinished) {
    prompt.Cancel();
  }
  close(prompt.mPipe);
  result.completed = served && !prompt.mCancelled;
  result.exitStatus = prompt.mExitStatus;
  result.output = std::move(prompt.mOutput);
  return result;
}

void ModalProcess::ReadAvailable() {
  // A bounded number of reads per look: a program that writes without end must not hold the loop here.
  constexpr int kMaxReadsPerLook = 16;
  pollfd pfd{mPipe, POLLIN, 0};
  for (int reads = 0; reads < kMaxReadsPerLook && poll(&pfd, 1, 0) > 0; ++reads) {
    char buffer[4096];
    const ssize_t n = read(mPipe, buffer, sizeof buffer);
    if (n <= 0) {
      return;
    }
    if (mOutput.size() < kMaxOutputBytes) {
      mOutput.append(buffer, static_cast<std::size_t>(n));
    }
  }
}

bool ModalProcess::Poll(int timeoutMs) {
  if (mFinished) {
    return true;
  }
  pollfd pfd{mPipe, POLLIN, 0};
  if (poll(&pfd, 1, timeoutMs) > 0) {
    ReadAvailable();
  }
  int status = 0;
  const pid_t r = waitpid(mPid, &status, WNOHANG);
  if (r == mPid || (r < 0 && errno == ECHILD)) {
    ReadAvailable(); // what the program wrote just before it ended
    mFinished = true;
    mExitStatus = r == mPid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return mFinished;
}

void ModalProcess::Cancel() {
  if (mFinished || mCancelled) {
    return;
  }
  mCancelled = true;
  kill(mPid, SIGTERM);
  // A program that ignores the request is killed after half a second.
  int status = 0;
  for (int i = 0; i < 50 && waitpid(mPid, &status, WNOHANG) == 0; ++i) {
    usleep(10'000);
  }
  if (waitpid(mPid, &status, WNOHANG) == 0) {
    kill(mPid, SIGKILL);
    waitpid(mPid, &status, 0);
  }
  mFinished = true;
}

void ModalProcess::OwnerClosing() {
  mOwner = nullptr;
  Cancel();
}

} // namespace platform
