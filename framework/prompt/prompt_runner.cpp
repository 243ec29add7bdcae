// tarragon-prompt: runs one prompt program (a file chooser, a message) for the process that started it,
// so that the host process is never copied to start one. Single-threaded and small: it forks itself to
// start the program, which leads a new process group; it reports the program's process id and then how
// it ended; it keeps the ended program unreaped, so that neither its id nor its group's id can name
// another process while the host may still ask for the group's end. When the host closes the control
// socket or writes to it (it ends the prompt, or it died, whichever of its threads started this) the
// runner ends the program's group and exits. Usage: tarragon-prompt <program path> <argv[0]> [args...],
// descriptors as prompt_runner_protocol.h says.
#include "framework/prompt/prompt_runner_protocol.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using platform::prompt_runner::kControlFd;
using platform::prompt_runner::kEndGraceMs;
using platform::prompt_runner::kOutputFd;
using platform::prompt_runner::kReportFd;
using platform::prompt_runner::Report;
using platform::prompt_runner::ReportKind;

void Send(ReportKind kind, int value) {
  const Report report{kind, static_cast<std::int32_t>(value)};
  while (write(kReportFd, &report, sizeof report) < 0 && errno == EINTR) {
  }
}

// True once the host asks for the end: it writes to the control socket, or closes it (or it cannot be
// read). A host's child forked meanwhile may hold a copy of the socket open; the written request still
// arrives.
bool EndRequested() {
  char buffer[64];
  const ssize_t n = read(kControlFd, buffer, sizeof buffer);
  return n >= 0 || (errno != EINTR && errno != EAGAIN);
}

void WaitForEndRequest() {
  while (!EndRequested()) {
  }
}

// Whether the program has ended, without reaping it.
bool ProgramEnded(pid_t program, siginfo_t& info, bool wait) {
  info = {};
  int r = -1;
  do {
    r = waitid(P_PID, static_cast<id_t>(program), &info, WEXITED | WNOWAIT | (wait ? 0 : WNOHANG));
  } while (r < 0 && errno == EINTR);
  return r == 0 && info.si_pid == program;
}

void ReportEnd(const siginfo_t& info) {
  Send(info.si_code == CLD_EXITED ? ReportKind::Exited : ReportKind::Killed, info.si_status);
}

// The program's group holds whatever it started (a wrapper script's dialog); a program that left the
// group is reached by its own id. Both ids are still the program's: it is this process's unreaped child.
void SignalProgram(pid_t program, int signal) {
  kill(-program, signal);
  kill(program, signal);
}

// Sleeps until the program ends or `timeoutMs` passed; true when it has ended.
bool WaitForEnd(pid_t program, int processFd, int timeoutMs, siginfo_t& info) {
  for (int waited = 0; !ProgramEnded(program, info, false); waited += 10) {
    if (waited >= timeoutMs) {
      return false;
    }
    pollfd ended{processFd, POLLIN, 0};
    if (processFd < 0 || poll(&ended, 1, 10) < 0) {
      usleep(10'000);
    }
  }
  return true;
}

void Serve(pid_t program) {
  // The program is this process's unreaped child: the id names it.
  const int processFd = static_cast<int>(syscall(SYS_pidfd_open, program, 0));
  siginfo_t info{};
  bool reported = false;
  for (;;) {
    pollfd fds[2] = {{kControlFd, POLLIN, 0}, {processFd, POLLIN, 0}};
    const bool watchProgram = !reported && processFd >= 0;
    // Without a process descriptor the program's end is looked for ten times a second.
    const int timeout = !reported && processFd < 0 ? 100 : -1;
    const int ready = poll(fds, watchProgram ? 2 : 1, timeout);
    if (!reported && ProgramEnded(program, info, false)) {
      ReportEnd(info);
      reported = true;
    }
    if (ready > 0 && fds[0].revents != 0 && EndRequested()) {
      break;
    }
  }
  if (!reported) {
    SignalProgram(program, SIGTERM);
    if (!WaitForEnd(program, processFd, kEndGraceMs, info)) {
      SignalProgram(program, SIGKILL);
      (void)ProgramEnded(program, info, true);
    }
  }
  // Whatever the program left in its group goes with it.
  SignalProgram(program, SIGKILL);
  while (waitpid(program, nullptr, 0) < 0 && errno == EINTR) {
  }
  // Reported once the program is gone: the host may look for its process right after.
  if (!reported) {
    ReportEnd(info);
  }
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    return 2;
  }
  // A report to a host that has gone must not end the runner before it has ended the program.
  signal(SIGPIPE, SIG_IGN);
  // The program leads a process group of its own, which a terminal's job control takes for a background
  // job: with `stty tostop` its first warning line on the host's terminal would stop it (SIGTTOU), its
  // window frozen and the host's editor waiting for good. Ignored, the program writes on; a read from the
  // terminal fails instead of stopping it. The program inherits both.
  signal(SIGTTOU, SIG_IGN);
  signal(SIGTTIN, SIG_IGN);
  const pid_t runner = getpid();
  int startError[2] = {-1, -1};
  if (pipe2(startError, O_CLOEXEC) != 0) {
    Send(ReportKind::NotStarted, errno);
    WaitForEndRequest();
    return 0;
  }
  const pid_t program = fork();
  if (program == 0) {
    setpgid(0, 0);
    // The program cannot answer anyone once the runner is gone (killed outright).
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != runner) {
      _exit(127);
    }
    signal(SIGPIPE, SIG_DFL);
    close(kReportFd);
    close(kControlFd);
    execve(argv[1], argv + 2, environ);
    const int error = errno;
    (void)!write(startError[1], &error, sizeof error);
    _exit(127);
  }
  const int forkError = errno;
  close(startError[1]);
  if (program < 0) {
    Send(ReportKind::NotStarted, forkError);
    WaitForEndRequest();
    return 0;
  }
  // On both sides of the fork: the group exists before anything is sent to it.
  setpgid(program, program);
  // The host sees the program's output end once the program and what it started have closed theirs.
  const int nothing = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (nothing < 0 || dup2(nothing, kOutputFd) < 0) {
    close(kOutputFd);
  }
  if (nothing >= 0) {
    close(nothing);
  }
  int error = 0;
  ssize_t got = -1;
  do {
    got = read(startError[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  close(startError[0]);
  if (got == static_cast<ssize_t>(sizeof error)) {
    Send(ReportKind::NotStarted, error);
    while (waitpid(program, nullptr, 0) < 0 && errno == EINTR) {
    }
    WaitForEndRequest();
    return 0;
  }
  Send(ReportKind::Started, program);
  Serve(program);
  return 0;
}
