// What a modal prompt and its runner (the small program tarragon-prompt, installed beside the module or
// program that uses it) tell each other. The host starts the runner with the prompt program's path and
// arguments; the runner starts the program as its own child and leader of a new process group and
// reports on a pipe. The host ends the prompt by writing to the control socket and closing it (its death
// closes it too): the runner then ends the program's group and exits, and it never exits before, so its
// process id stays the host's to watch. The control channel is a socket, not a pipe, so that the host's
// write to a runner that died raises no SIGPIPE (MSG_NOSIGNAL).
// Plain C++ with no dependency: the runner links nothing of the framework.
#pragma once

#include <cstdint>

namespace platform::prompt_runner {

inline constexpr const char* kRunnerName = "tarragon-prompt";

// The runner's descriptors, as the host hands them over: standard input and error are the host's, the
// program's output goes to standard output.
inline constexpr int kOutputFd = 1;
inline constexpr int kReportFd = 3;  // written by the runner
inline constexpr int kControlFd = 4; // read by the runner; a byte or end of file ends the prompt

enum class ReportKind : std::int32_t {
  Started = 1,    // value: the program's process id
  NotStarted = 2, // value: errno of the failed start (exec or fork)
  Exited = 3,     // value: the program's exit status
  Killed = 4,     // value: the signal that ended the program
};

// One report, written in a single write (a pipe takes it whole).
struct Report {
  ReportKind kind;
  std::int32_t value;
};

// A program asked to end that has not gone after this long is killed, with its group.
inline constexpr int kEndGraceMs = 500;

} // namespace platform::prompt_runner
