#include "framework/platform/modal_process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace platform {

namespace {

// What such a program prints is a path or a word; a program that floods its output is cut off here.
constexpr std::size_t kMaxOutputBytes = 64 * 1024;

// Where the kernel offers no process descriptor, the end of a program that closed its output is looked
// for at this interval.
constexpr std::chrono::milliseconds kExitCheckInterval{10};

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The program's path, looked up on PATH as a shell would; "" when there is none. Done before the fork:
// the child may only make async-signal-safe calls, and execvp's own search is not one.
std::string FindProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) {
    return IsExecutableFile(name) ? name : std::string();
  }
  const char* path = std::getenv("PATH");
  const std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
    if (const std::string candidate = dir + "/" + name; IsExecutableFile(candidate)) {
      return candidate;
    }
    start = end + 1;
  }
  return {};
}

int OpenProcessDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

// Forks and runs `path`; its standard output goes to `outputFd`. -1 when no process could be made.
pid_t Spawn(const std::string& path, const std::vector<std::string>& args, int outputFd) {
  std::vector<char*> argv;
  for (const std::string& a : args) {
    argv.push_back(const_cast<char*>(a.c_str()));
  }
  argv.push_back(nullptr);
  char** envp = environ;
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) {
    return pid;
  }
  // The child: async-signal-safe calls only (the parent may be a host with many threads).
  // A prompt left on screen by a process that died (a host killed while it was open) would answer no
  // one: the kernel ends it with its parent (strictly, with the thread that forks here, the UI thread,
  // which lives as long as the process). The parent may have died before the request was made.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) {
    _exit(127);
  }
  // A host's thread may block or ignore signals; the prompt must still end when asked to.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGCHLD}) {
    sigaction(signal, &standard, nullptr);
  }
  if (dup2(outputFd, STDOUT_FILENO) < 0) {
    _exit(127);
  }
  execve(path.c_str(), argv.data(), envp);
  _exit(127);
}

} // namespace

ModalProcess::ModalProcess(RunLoop& loop, const TopLevel* owner, std::string title, Completion done)
    : mLoop(loop), mOwner(owner), mTitle(std::move(title)), mDone(std::move(done)) {}

std::shared_ptr<ModalProcess> ModalProcess::Start(RunLoop& loop, const TopLevel* owner, std::string title,
                                                  const std::vector<std::string>& args, Completion done) {
  const std::string path = args.empty() ? std::string() : FindProgram(args.front());
  int fds[2];
  if (path.empty() || pipe2(fds, O_CLOEXEC) != 0) {
    if (done) {
      done(ModalProcessResult{});
    }
    return nullptr;
  }
  const pid_t pid = Spawn(path, args, fds[1]);
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    if (done) {
      done(ModalProcessResult{});
    }
    return nullptr;
  }
  std::shared_ptr<ModalProcess> prompt(new ModalProcess(loop, owner, std::move(title), std::move(done)));
  prompt->mPid = pid;
  prompt->mPipe = fds[0];
  prompt->mPidFd = OpenProcessDescriptor(pid);
  // The loop's watches keep the prompt alive until it finishes.
  prompt->mPipeWatch = loop.WatchFd(
      prompt->mPipe, [prompt] { prompt->OnOutput(); }, true);
  if (prompt->mPidFd >= 0) {
    prompt->mExitWatch = loop.WatchFd(
        prompt->mPidFd, [prompt] { prompt->OnExit(); }, true);
  }
  WindowRegistry::Instance().Add(prompt.get());
  WindowRegistry::Instance().BeginModal(prompt.get(), &loop);
  return prompt;
}

ModalProcess::~ModalProcess() {
  // Only when the loop itself goes with the prompt open: the program must not outlive it.
  if (!mReaped && mPid > 0) {
    kill(mPid, SIGKILL);
    int status = 0;
    waitpid(mPid, &status, 0);
  }
  for (const int fd : {mPipe, mPidFd}) {
    if (fd >= 0) {
      close(fd);
    }
  }
  WindowRegistry::Instance().EndModal(this);
  WindowRegistry::Instance().Remove(this);
}

void ModalProcess::ReadAvailable() {
  // A bounded number of reads per look: a program that writes without end must not hold the loop here.
  constexpr int kMaxReadsPerLook = 16;
  pollfd pfd{mPipe, POLLIN, 0};
  for (int reads = 0; mPipe >= 0 && reads < kMaxReadsPerLook && poll(&pfd, 1, 0) > 0; ++reads) {
    char buffer[4096];
    const ssize_t n = read(mPipe, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      // The program closed its output (or it cannot be read): nothing more comes from there.
      if (mPipeWatch != 0) {
        mLoop.UnwatchFd(mPipeWatch);
        mPipeWatch = 0;
      }
      close(mPipe);
      mPipe = -1;
      return;
    }
    if (mOutput.size() < kMaxOutputBytes) {
      mOutput.append(buffer, static_cast<std::size_t>(n));
    }
  }
}

void ModalProcess::OnOutput() {
  const std::shared_ptr<ModalProcess> self = shared_from_this();
  ReadAvailable();
  if (mPipe >= 0 || mFinished) {
    return;
  }
  if (Reap()) {
    Finish(true);
  } else if (mPidFd < 0 && mExitTimer == 0) {
    mExitTimer = mLoop.AddTimer(kExitCheckInterval, [self] { self->OnExit(); });
  }
}

void ModalProcess::OnExit() {
  const std::shared_ptr<ModalProcess> self = shared_from_this();
  if (mFinished || !Reap()) {
    return;
  }
  ReadAvailable(); // what the program wrote just before it ended
  Finish(true);
}

bool ModalProcess::Reap() {
  if (mReaped) {
    return true;
  }
  int status = 0;
  const pid_t r = waitpid(mPid, &status, WNOHANG);
  // ECHILD: a host that reaps every child of its process took it first.
  if (r == mPid || (r < 0 && errno == ECHILD)) {
    mReaped = true;
    mExitStatus = r == mPid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return mReaped;
}

void ModalProcess::EndProgram() {
  if (Reap()) {
    return;
  }
  kill(mPid, SIGTERM);
  // A program that ignores the request is killed after half a second.
  for (int i = 0; i < 50 && !Reap(); ++i) {
    usleep(10'000);
  }
  if (!Reap()) {
    kill(mPid, SIGKILL);
    int status = 0;
    waitpid(mPid, &status, 0);
    mReaped = true;
  }
  mExitStatus = -1;
}

void ModalProcess::StopWatching() {
  if (mPipeWatch != 0) {
    mLoop.UnwatchFd(mPipeWatch);
    mPipeWatch = 0;
  }
  if (mExitWatch != 0) {
    mLoop.UnwatchFd(mExitWatch);
    mExitWatch = 0;
  }
  if (mExitTimer != 0) {
    mLoop.RemoveTimer(mExitTimer);
    mExitTimer = 0;
  }
}

void ModalProcess::Finish(bool completed) {
  if (mFinished) {
    return;
  }
  // The loop's watches own the prompt; it lives on until this call returns.
  const std::shared_ptr<ModalProcess> self = shared_from_this();
  mFinished = true;
  StopWatching();
  for (int* fd : {&mPipe, &mPidFd}) {
    if (*fd >= 0) {
      close(*fd);
      *fd = -1;
    }
  }
  WindowRegistry::Instance().EndModal(this);
  WindowRegistry::Instance().Remove(this);
  ModalProcessResult result;
  result.started = true;
  result.completed = completed;
  result.exitStatus = mExitStatus;
  result.output = std::move(mOutput);
  if (const Completion done = std::exchange(mDone, nullptr)) {
    done(result);
  }
}

void ModalProcess::Cancel() {
  if (mFinished) {
    return;
  }
  const std::shared_ptr<ModalProcess> self = shared_from_this();
  EndProgram();
  Finish(false);
}

void ModalProcess::OwnerClosing() {
  mOwner = nullptr;
  mDone = nullptr;
  Cancel();
}

} // namespace platform
