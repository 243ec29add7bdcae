#include "framework/platform/modal_process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// A program asked to end that has not gone after this long is killed; one killed that the intermediary
// has not reported after as long again is ended with its intermediary.
constexpr std::chrono::milliseconds kEndGrace{500};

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

// The most descriptors a child closes one by one where the kernel cannot close a range at once; a host
// that raised its limit far beyond this is not expected to hold that many open.
constexpr long kMaxClosedOneByOne = 65536;

// Closes every descriptor from `first` on, so nothing the host opened without O_CLOEXEC (audio devices,
// sockets, the write end of a pipe another child's reader waits on) stays open in a prompt's program.
// Async-signal-safe; `limit` was taken before the fork.
void CloseDescriptorsFrom(int first, long limit) {
#ifdef SYS_close_range
  if (syscall(SYS_close_range, static_cast<unsigned>(first), ~0U, 0U) == 0) {
    return;
  }
#endif
  for (long fd = first; fd < limit; ++fd) {
    close(static_cast<int>(fd));
  }
}

void WriteReport(int fd, std::int32_t value) {
  // Four bytes to a pipe go in one piece; only a signal before anything was written interrupts.
  while (write(fd, &value, sizeof value) < 0 && errno == EINTR) {
  }
}

// The descriptor the intermediary reports on, in itself; the program's output is its standard output.
constexpr int kReportFd = 3;

// Forks an intermediary that runs `path` as its own child and reports the program's process id and then
// its wait status on `reportFd`: a host that reaps every child of its process (SIGCHLD ignored, or a
// handler calling waitpid(-1)) can take the intermediary's status but not the program's, which holds the
// user's answer. The program's standard output goes to `outputFd`. The intermediary leads a process group
// that the program and whatever it starts belong to, so ending the prompt reaches a wrapper script's
// dialog too; as long as the intermediary is not reaped, that group's id cannot pass to anyone else.
// -1 when no process could be made.
pid_t SpawnIntermediary(const std::string& path, const std::vector<std::string>& args, int outputFd,
                        int reportFd) {
  std::vector<char*> argv;
  for (const std::string& a : args) {
    argv.push_back(const_cast<char*>(a.c_str()));
  }
  argv.push_back(nullptr);
  char** envp = environ;
  const long openMax = sysconf(_SC_OPEN_MAX);
  const long closeLimit = openMax > 0 ? std::min(openMax, kMaxClosedOneByOne) : 1024;
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) {
    return pid;
  }
  // The intermediary: async-signal-safe calls only (the parent may be a host with many threads).
  // A prompt left on screen by a process that died (a host killed while it was open) would answer no
  // one: the kernel ends it with its parent (strictly, with the thread that forks here, the UI thread,
  // which lives as long as the process), and the program with the intermediary. The parent may have died
  // before the request was made.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) {
    _exit(127);
  }
  // A host's thread may block signals, and its SIGCHLD disposition (ignored, or a handler that reaps)
  // would take the program's status from the waitpid below.
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigaction(SIGCHLD, &standard, nullptr);
  // A request to end the prompt goes to the whole group: the intermediary holds it back and stays to
  // report how the program ended (SIGKILL still ends it). Held back, not ignored: the program starts with
  // it held too, so one sent before it has set up reaches it once it lets signals in.
  sigset_t onlyTerm;
  sigemptyset(&onlyTerm);
  sigaddset(&onlyTerm, SIGTERM);
  sigprocmask(SIG_SETMASK, &onlyTerm, nullptr);
  setpgid(0, 0);
  // Both descriptors are copied out of the way first: either may sit where the other must go.
  const int output = fcntl(outputFd, F_DUPFD, kReportFd + 1);
  const int report = fcntl(reportFd, F_DUPFD, kReportFd + 1);
  if (output < 0 || report < 0 || dup2(output, STDOUT_FILENO) < 0 || dup2(report, kReportFd) < 0) {
    _exit(127);
  }
  CloseDescriptorsFrom(kReportFd + 1, closeLimit);
  const pid_t intermediary = getpid();
  const pid_t program = fork();
  if (program < 0) {
    _exit(127);
  }
  if (program == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != intermediary) {
      _exit(127);
    }
    // A host may ignore these; the prompt must still end when asked to, and see its children end.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGCHLD}) {
      sigaction(signal, &standard, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    CloseDescriptorsFrom(kReportFd, closeLimit);
    execve(path.c_str(), argv.data(), envp);
    _exit(127);
  }
  close(STDOUT_FILENO); // the program's output ends when the program and what it started close theirs
  WriteReport(kReportFd, static_cast<std::int32_t>(program));
  int status = 0;
  pid_t r = -1;
  do {
    r = waitpid(program, &status, 0);
  } while (r < 0 && errno == EINTR);
  WriteReport(kReportFd, r == program ? static_cast<std::int32_t>(status) : -1);
  _exit(0);
}

int SendSignal(int pidFd, int signal) {
#ifdef SYS_pidfd_send_signal
  return static_cast<int>(syscall(SYS_pidfd_send_signal, pidFd, signal, nullptr, 0U));
#else
  (void)pidFd;
  (void)signal;
  errno = ENOSYS;
  return -1;
#endif
}

// Reads the program's process id, the intermediary's first report, which follows its fork at once; -1
// when the intermediary ended without one (it could not make the process).
pid_t ReadProgramPid(int reportFd) {
  std::int32_t pid = -1;
  std::size_t got = 0;
  while (got < sizeof pid) {
    const ssize_t n = read(reportFd, reinterpret_cast<char*>(&pid) + got, sizeof pid - got);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return -1;
    }
    got += static_cast<std::size_t>(n);
  }
  return pid;
}

} // namespace

ModalProcess::ModalProcess(RunLoop& loop, const TopLevel* owner, std::string title, Completion done)
    : mLoop(loop), mOwner(owner), mTitle(std::move(title)), mDone(std::move(done)) {}

std::shared_ptr<ModalProcess> ModalProcess::Start(RunLoop& loop, const TopLevel* owner, std::string title,
                                                  const std::vector<std::string>& args, Completion done) {
  const auto fail = [&done] {
    if (done) {
      done(ModalProcessResult{});
    }
    return nullptr;
  };
  const std::string path = args.empty() ? std::string() : FindProgram(args.front());
  int output[2] = {-1, -1};
  int report[2] = {-1, -1};
  if (path.empty() || pipe2(output, O_CLOEXEC) != 0) {
    return fail();
  }
  if (pipe2(report, O_CLOEXEC) != 0) {
    close(output[0]);
    close(output[1]);
    return fail();
  }
  const pid_t intermediary = SpawnIntermediary(path, args, output[1], report[1]);
  close(output[1]);
  close(report[1]);
  const pid_t program = intermediary > 0 ? ReadProgramPid(report[0]) : -1;
  if (program <= 0) {
    close(output[0]);
    close(report[0]);
    if (intermediary > 0) {
      int status = 0;
      while (waitpid(intermediary, &status, 0) < 0 && errno == EINTR) {
      }
    }
    return fail();
  }
  std::shared_ptr<ModalProcess> prompt(new ModalProcess(loop, owner, std::move(title), std::move(done)));
  prompt->mPid = program;
  prompt->mIntermediary = intermediary;
  prompt->mPipe = output[0];
  prompt->mReport = report[0];
  fcntl(prompt->mReport, F_SETFL, O_NONBLOCK);
  // The program's id may be opened only while it is not yet reaped: once the intermediary has reported
  // its end, the id may already name another process.
  prompt->mProgramFd = OpenProcessDescriptor(program);
  if (pollfd ended{prompt->mReport, POLLIN, 0}; prompt->mProgramFd >= 0 && poll(&ended, 1, 0) > 0) {
    close(prompt->mProgramFd);
    prompt->mProgramFd = -1;
  }
  // The loop's watches keep the prompt alive until it finishes.
  prompt->mPipeWatch = loop.WatchFd(
      prompt->mPipe, [prompt] { prompt->OnOutput(); }, true);
  prompt->mReportWatch = loop.WatchFd(
      prompt->mReport, [prompt] { prompt->OnReport(); }, true);
  WindowRegistry::Instance().Add(prompt.get());
  WindowRegistry::Instance().BeginModal(prompt.get(), &loop);
  return prompt;
}

ModalProcess::~ModalProcess() {
  // Only when the loop itself goes with the prompt open: the program must not outlive it.
  if (!mReaped && mIntermediary > 0) {
    SignalProgram(SIGKILL);
    kill(-mIntermediary, SIGKILL);
    ReapIntermediary();
  }
  for (const int fd : {mPipe, mReport, mProgramFd}) {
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
}

bool ModalProcess::ReadReport() {
  while (!mEnded) {
    char buffer[sizeof mStatus];
    const ssize_t n = read(mReport, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0 && errno == EAGAIN) {
      return false;
    }
    if (n > 0) {
      const std::size_t take = std::min(static_cast<std::size_t>(n), sizeof mStatus - mStatusBytes);
      std::memcpy(reinterpret_cast<char*>(&mStatus) + mStatusBytes, buffer, take);
      mStatusBytes += take;
      continue;
    }
    // The intermediary closed its end: it is exiting, with the program's status reported or not.
    mEnded = true;
    const bool reported = mStatusBytes == sizeof mStatus;
    mExitStatus = reported && WIFEXITED(mStatus) ? WEXITSTATUS(mStatus) : -1;
  }
  return true;
}

void ModalProcess::OnReport() {
  const std::shared_ptr<ModalProcess> self = shared_from_this();
  if (mFinished || !ReadReport()) {
    return;
  }
  ReadAvailable(); // what the program wrote just before it ended
  ReapIntermediary();
  Finish(true);
}

void ModalProcess::ReapIntermediary() {
  if (mReaped) {
    return;
  }
  // Bounded: the intermediary exits right after its last report, or was killed. ECHILD: a host that reaps
  // every child of its process took it first, which no longer matters.
  int status = 0;
  while (waitpid(mIntermediary, &status, 0) < 0 && errno == EINTR) {
  }
  mReaped = true;
}

bool ModalProcess::WaitForReport(std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!ReadReport()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      return false;
    }
    pollfd pfd{mReport, POLLIN, 0};
    poll(&pfd, 1, static_cast<int>(left.count()) + 1);
  }
  return true;
}

void ModalProcess::SignalProgram(int signal) {
  if (mProgramFd >= 0) {
    SendSignal(mProgramFd, signal);
  } else if (!mEnded && mStatusBytes == 0) {
    // Without a process descriptor: only while the intermediary has not reported the program reaped.
    kill(mPid, signal);
  }
}

void ModalProcess::EndProgram() {
  if (mReaped) {
    return;
  }
  // The group holds the program and whatever it started (a wrapper script's dialog); the intermediary
  // holds the request back and stays to report. A program that left the group is asked by its own id.
  kill(-mIntermediary, SIGTERM);
  SignalProgram(SIGTERM);
  if (!WaitForReport(kEndGrace)) {
    SignalProgram(SIGKILL);
    (void)WaitForReport(kEndGrace);
  }
  // Whatever of the group outlived the program goes with it (and the intermediary when it never
  // reported). The group's id is still the intermediary's: it is not reaped yet.
  kill(-mIntermediary, SIGKILL);
  ReapIntermediary();
  mExitStatus = -1;
}

void ModalProcess::StopWatching() {
  if (mPipeWatch != 0) {
    mLoop.UnwatchFd(mPipeWatch);
    mPipeWatch = 0;
  }
  if (mReportWatch != 0) {
    mLoop.UnwatchFd(mReportWatch);
    mReportWatch = 0;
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
  for (int* fd : {&mPipe, &mReport, &mProgramFd}) {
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
