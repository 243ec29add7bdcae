#include "framework/prompt/modal_process.h"

#include "framework/prompt/prompt_runner_protocol.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace platform {

namespace {

namespace runner = prompt_runner;

// What such a program prints is a path or a word; a program that floods its output is cut off here.
constexpr std::size_t kMaxOutputBytes = 64 * 1024;

// Whether the file at `path` can be run: 0 when it can, ENOENT when there is none, else why not.
int ExecutableError(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    return ENOENT;
  }
  return S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0 ? 0 : EACCES;
}

// The program's path, looked up on PATH as a shell would; "" when there is none that can run, and then
// `error` says why: ENOENT when none was found, else why the one found cannot run.
std::string FindProgram(const std::string& name, int& error) {
  if (name.find('/') != std::string::npos) {
    error = ExecutableError(name);
    return error == 0 ? name : std::string();
  }
  error = ENOENT;
  const char* path = std::getenv("PATH");
  const std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
    const std::string candidate = dir + "/" + name;
    if (const int why = ExecutableError(candidate); why == 0) {
      error = 0;
      return candidate;
    } else if (why != ENOENT) {
      error = why; // a later one may still run, as a shell looks on
    }
    start = end + 1;
  }
  return {};
}

// Any object of this file: its address tells which module (the plug-in's shared object, or the program)
// holds this code.
const char kInThisModule = 0;

// The folder of the module that holds this code, where its runner is installed; "" when unknown.
std::string ModuleFolder() {
  Dl_info info{};
  link_map* map = nullptr;
  if (dladdr1(&kInThisModule, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0) {
    return {};
  }
  // The program itself has no name in its link map.
  const char* path =
      map != nullptr && map->l_name != nullptr && map->l_name[0] != '\0' ? map->l_name : "/proc/self/exe";
  char resolved[PATH_MAX];
  if (realpath(path, resolved) == nullptr) {
    return {};
  }
  const std::string file = resolved;
  return file.substr(0, file.rfind('/'));
}

// The runner's path beside the module; "" when it cannot run, and then `error` says why (ENOENT: not
// there).
std::string RunnerPath(int& error) {
  static const std::string folder = ModuleFolder();
  const std::string path = folder + "/" + runner::kRunnerName;
  error = folder.empty() ? ENOENT : ExecutableError(path);
  return error == 0 ? path : std::string();
}

int OpenProcessDescriptor(pid_t pid) {
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

// Reaps the process behind `pidFd` if it has ended; true once it is no one's to reap any more (reaped
// here, or by a host that reaps every child).
bool TryReap(int pidFd) {
  siginfo_t info{};
  const int r = waitid(P_PIDFD, static_cast<id_t>(pidFd), &info, WEXITED | WNOHANG);
  return (r == 0 && info.si_pid != 0) || (r < 0 && errno != EINTR);
}

// Runners that had not ended by the time their prompt went (ReapWhenEnded): reaped at a later start, end
// or destruction of a prompt.
std::mutex gUnreapedLock;
std::vector<int> gUnreaped;

void ReapEndedRunners() {
  const std::lock_guard lock(gUnreapedLock);
  std::erase_if(gUnreaped, [](int pidFd) {
    if (!TryReap(pidFd)) {
      return false;
    }
    close(pidFd);
    return true;
  });
}

void LeaveToReapLater(int pidFd) {
  const std::lock_guard lock(gUnreapedLock);
  gUnreaped.push_back(pidFd);
}

// Reaps a runner that was told to end, waiting for its end as long as it may take to end its program:
// nothing of the prompt may run later (its loop, and the module that holds this code, may go right after),
// and an unreaped runner would stay a zombie of the host's until some later prompt. Usually a moment: the
// program goes at the runner's first request. One that takes longer still (stopped by someone) is left to
// a later prompt.
void ReapWhenEnded(int pidFd) {
  const auto deadline = std::chrono::steady_clock::now() + 2 * std::chrono::milliseconds(runner::kEndGraceMs);
  pollfd ended{pidFd, POLLIN, 0};
  for (auto now = std::chrono::steady_clock::now(); now < deadline; now = std::chrono::steady_clock::now()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    if (poll(&ended, 1, static_cast<int>(left.count())) >= 0 || errno != EINTR) {
      break;
    }
  }
  if (TryReap(pidFd)) {
    close(pidFd);
  } else {
    LeaveToReapLater(pidFd);
  }
}

void CloseFd(int& fd) {
  if (fd >= 0) {
    close(fd);
    fd = -1;
  }
}

// Pipes for the runner: [0] the reading end, [1] the writing end, both closed on exec.
struct Pipe {
  int ends[2] = {-1, -1};
  bool Open() { return pipe2(ends, O_CLOEXEC) == 0; }
  // A socket pair in place of a pipe where the host writes: the host sends with MSG_NOSIGNAL, so that a
  // runner that died (killed by a user, or by the OOM killer) never raises SIGPIPE in a host that keeps
  // it at its default, which would end the host.
  bool OpenForHostToWrite() { return socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0; }
  ~Pipe() {
    CloseFd(ends[0]);
    CloseFd(ends[1]);
  }
  int Take(int end) { return std::exchange(ends[end], -1); }
};

} // namespace

ModalProcess::ModalProcess(RunLoop& loop, const TopLevel* owner, std::string title, Completion done)
    : mLoop(loop), mOwner(owner), mTitle(std::move(title)), mDone(std::move(done)) {}

std::unique_ptr<ModalProcess> ModalProcess::Start(RunLoop& loop, const TopLevel* owner, std::string title,
                                                  const std::vector<std::string>& args, Completion done) {
  ReapEndedRunners();
  std::unique_ptr<ModalProcess> prompt(new ModalProcess(loop, owner, std::move(title), std::move(done)));
  prompt->mResult.program = args.empty() ? std::string() : args.front();
  // Listed until its end has been told, also when it cannot start: whoever waits for the prompts of a
  // window to go sees the answer first.
  WindowRegistry::Instance().Add(prompt.get());
  WindowRegistry::Instance().BeginModal(prompt.get(), &loop);
  if (!prompt->Spawn(args)) {
    // Told like any other end: from the loop, once the caller holds the prompt.
    ModalProcess* self = prompt.get();
    prompt->mFailureTimer = loop.AddTimer(std::chrono::milliseconds(1), [self] {
      self->mLoop.RemoveTimer(std::exchange(self->mFailureTimer, 0));
      self->Finish();
    });
  }
  return prompt;
}

bool ModalProcess::Spawn(const std::vector<std::string>& args) {
  int error = ENOENT;
  const std::string program = args.empty() ? std::string() : FindProgram(args.front(), error);
  if (program.empty()) {
    mResult.startError = error == ENOENT ? 0 : error;
    return false;
  }
  const std::string runnerPath = RunnerPath(error);
  if (runnerPath.empty()) {
    mResult.program = runner::kRunnerName;
    mResult.startError = error == ENOENT ? 0 : error;
    return false;
  }
  Pipe output;
  Pipe reports;
  Pipe control;
  if (!output.Open() || !reports.Open() || !control.OpenForHostToWrite()) {
    mResult.startError = errno;
    return false;
  }
  // The runner's ends are handed over as fixed descriptors; copies above those come first, so that no
  // hand-over overwrites the source of another.
  constexpr int kAboveHandedOver = 10;
  const int runnerOutput = fcntl(output.ends[1], F_DUPFD_CLOEXEC, kAboveHandedOver);
  const int runnerReports = fcntl(reports.ends[1], F_DUPFD_CLOEXEC, kAboveHandedOver);
  const int runnerControl = fcntl(control.ends[0], F_DUPFD_CLOEXEC, kAboveHandedOver);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, runnerOutput, runner::kOutputFd);
  posix_spawn_file_actions_adddup2(&actions, runnerReports, runner::kReportFd);
  posix_spawn_file_actions_adddup2(&actions, runnerControl, runner::kControlFd);
  posix_spawn_file_actions_addclosefrom_np(&actions, runner::kControlFd + 1);
  // The runner starts with every signal at its default and none blocked, whatever the host's thread
  // holds, in a process group of its own (a terminal's Ctrl+C to the host does not reach the prompt).
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all;
  sigfillset(&all);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  std::vector<char*> argv{const_cast<char*>(runnerPath.c_str()), const_cast<char*>(program.c_str())};
  for (const std::string& a : args) {
    argv.push_back(const_cast<char*>(a.c_str()));
  }
  argv.push_back(nullptr);
  pid_t pid = -1;
  const bool copied = runnerOutput >= 0 && runnerReports >= 0 && runnerControl >= 0;
  const int copyError = errno;
  const int failed =
      copied ? posix_spawn(&pid, runnerPath.c_str(), &actions, &attributes, argv.data(), environ) : 0;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  for (const int fd : {runnerOutput, runnerReports, runnerControl}) {
    if (fd >= 0) {
      close(fd);
    }
  }
  if (!copied) {
    mResult.startError = copyError;
    return false;
  }
  if (failed != 0) {
    mResult.program = runner::kRunnerName;
    mResult.startError = failed;
    return false;
  }
  // The runner exits only once its control socket has closed, which this side has not done yet: the id
  // still names it. From here on it is reached only through this descriptor. Without one (a kernel
  // before 5.3) it is never reaped by this process: waiting by a bare id could take another child's.
  mRunner = OpenProcessDescriptor(pid);
  mOutput = output.Take(0);
  mReports = reports.Take(0);
  mControl = control.Take(1);
  fcntl(mReports, F_SETFL, O_NONBLOCK);
  mOutputWatch = mLoop.WatchFd(
      mOutput, [this] { OnOutput(); }, true);
  mReportWatch = mLoop.WatchFd(
      mReports, [this] { OnReport(); }, true);
  return true;
}

ModalProcess::~ModalProcess() {
  Close();
  WindowRegistry::Instance().Remove(this);
  EndProgram();
  LeaveLoop();
}

void ModalProcess::LeaveLoop() {
  for (WatchId* watch : {&mOutputWatch, &mReportWatch, &mRunnerWatch}) {
    if (*watch != 0) {
      mLoop.UnwatchFd(std::exchange(*watch, 0));
    }
  }
  if (mFailureTimer != 0) {
    mLoop.RemoveTimer(std::exchange(mFailureTimer, 0));
  }
  CloseFd(mOutput);
  CloseFd(mReports);
  if (mRunner >= 0) {
    ReapWhenEnded(std::exchange(mRunner, -1));
  }
  ReapEndedRunners();
}

void ModalProcess::ReadAvailable() {
  // A bounded number of reads per look: a program that writes without end must not hold the loop here.
  constexpr int kMaxReadsPerLook = 16;
  pollfd pfd{mOutput, POLLIN, 0};
  for (int reads = 0; mOutput >= 0 && reads < kMaxReadsPerLook && poll(&pfd, 1, 0) > 0; ++reads) {
    char buffer[4096];
    const ssize_t n = read(mOutput, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      // The program closed its output (or it cannot be read): nothing more comes from there.
      mLoop.UnwatchFd(std::exchange(mOutputWatch, 0));
      CloseFd(mOutput);
      return;
    }
    if (mResult.output.size() < kMaxOutputBytes) {
      mResult.output.append(buffer, static_cast<std::size_t>(n));
    }
  }
}

void ModalProcess::OnOutput() {
  ReadAvailable();
}

void ModalProcess::OnReport() {
  bool runnerGone = false;
  for (;;) {
    char buffer[256];
    const ssize_t n = read(mReports, buffer, sizeof buffer);
    if (n > 0) {
      mReportBytes.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      runnerGone = n == 0 || errno != EAGAIN;
      break;
    }
  }
  bool ended = false;
  while (!ended && mReportBytes.size() >= sizeof(runner::Report)) {
    runner::Report report{};
    std::memcpy(&report, mReportBytes.data(), sizeof report);
    mReportBytes.erase(0, sizeof report);
    switch (report.kind) {
    case runner::ReportKind::Started:
      mPid = report.value;
      if (const auto known = std::exchange(mOnProcessId, nullptr)) {
        known(mPid);
      }
      break;
    case runner::ReportKind::NotStarted:
      mResult.startError = report.value;
      ended = true;
      break;
    case runner::ReportKind::Exited:
    case runner::ReportKind::Killed:
      mResult.started = true;
      mResult.completed = !mCancelled;
      mResult.exitStatus = report.kind == runner::ReportKind::Exited && !mCancelled ? report.value : -1;
      ended = true;
      break;
    }
  }
  if (!ended && runnerGone) {
    // The runner was killed before it could say how the program ended (its program goes with it):
    // nobody answered, so the prompt was cancelled.
    mResult.started = true;
    mResult.completed = false;
    ended = true;
  }
  if (!ended) {
    return;
  }
  ReadAvailable(); // what the program wrote just before it ended
  if (mRunner >= 0 && !runnerGone) {
    // Told, the runner exits at once (its program has gone): the prompt ends once it is reaped, so that
    // no ended runner stays behind as a zombie until some later prompt.
    mLoop.UnwatchFd(std::exchange(mReportWatch, 0));
    EndProgram();
    mRunnerWatch = mLoop.WatchFd(
        mRunner, [this] { OnRunnerExit(); }, true);
    return;
  }
  Finish();
}

void ModalProcess::OnRunnerExit() {
  if (TryReap(mRunner)) {
    CloseFd(mRunner);
    Finish();
  }
}

void ModalProcess::EndProgram() {
  // The runner ends the program's group and exits; its exit is reaped from the loop. The byte reaches it
  // even where a child the host forked meanwhile holds a copy of the socket open.
  if (mControl >= 0) {
    const char end = 'E';
    while (send(mControl, &end, 1, MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }
  }
  CloseFd(mControl);
}

void ModalProcess::Close() {
  *mOpen = false;
  if (mClosing) {
    return;
  }
  mClosing = true;
  WindowRegistry::Instance().EndModal(this);
}

void ModalProcess::Finish() {
  if (mFinished) {
    return;
  }
  mFinished = true;
  Close();
  WindowRegistry::Instance().Remove(this);
  EndProgram();
  // Once ended, the prompt leaves the loop: whoever holds it may keep it past the loop's end.
  LeaveLoop();
  const ModalProcessResult result = std::move(mResult);
  if (const Completion done = std::exchange(mDone, nullptr)) {
    done(result);
  }
}

void ModalProcess::Cancel() {
  if (mFinished || mCancelled) {
    return;
  }
  mCancelled = true;
  Close();
  EndProgram(); // the runner's report of the program's end brings the completion
}

void ModalProcess::OwnerClosing() {
  // Nothing is reported, and the loop may go with the window (a host's editor view takes both down): the
  // prompt ends here and leaves the loop at once.
  mOwner = nullptr;
  mDone = nullptr;
  mOnProcessId = nullptr;
  mCancelled = true;
  mFinished = true;
  Close();
  WindowRegistry::Instance().Remove(this);
  EndProgram();
  LeaveLoop();
}

void ModalProcess::OnProcessId(std::function<void(int pid)> known) {
  if (mPid > 0) {
    known(mPid);
  } else if (!mFinished) {
    mOnProcessId = std::move(known);
  }
}

std::function<bool()> ModalProcess::OpenCheck() const {
  return [open = mOpen] { return *open; };
}

} // namespace platform
