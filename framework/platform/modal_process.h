// A prompt that another program shows (a file chooser, a message or a question such as zenity's): the
// program runs as the child of a small intermediary process of ours, started without a shell, and the
// call that starts it returns at once. It inherits no descriptor of the host's but its standard streams.
// The loop watches the program's output and its end (RunLoop::WatchFd, which a host's run loop serves
// inside a plug-in) and hands the result to a completion; no loop runs inside the caller. Meanwhile the
// prompt is the innermost modal prompt of its loop (the loop's other windows take no input but still
// paint; windows of other loops, another instance's editor, go on as before) and it
// is listed as a dialog window of its owner, so the automation driver can find and cancel it. When its
// owner window is destroyed, the prompt ends its program at once and drops its completion unrun. The
// program also ends when the process that started it dies. UI thread only.
#pragma once

#include "framework/platform/run_loop.h"
#include "framework/platform/window.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct ModalProcessResult {
  bool started = false;   // the program could be started
  bool completed = false; // it ended by itself (not cancelled)
  int exitStatus = -1;    // its exit status when it exited normally, else -1
  std::string output;     // what it wrote to its standard output (bounded)
};

class ModalProcess final : public TopLevel, public std::enable_shared_from_this<ModalProcess> {
public:
  using Completion = std::function<void(const ModalProcessResult&)>;

  // Starts `args` (the program first, looked up on PATH) as a prompt of `owner` served by `loop`, and
  // returns. `done` runs once from the loop when the program has ended or was cancelled; when the program
  // cannot start it runs before Start returns (result.started false); when the owner window is destroyed
  // first it never runs. The loop keeps the prompt alive; the pointer returned may be dropped. UI thread.
  static std::shared_ptr<ModalProcess> Start(RunLoop& loop, const TopLevel* owner, std::string title,
                                             const std::vector<std::string>& args, Completion done);
  ~ModalProcess() override;
  ModalProcess(const ModalProcess&) = delete;
  ModalProcess& operator=(const ModalProcess&) = delete;

  WindowKind Kind() const override { return WindowKind::Dialog; }
  const TopLevel* Owner() const override { return mOwner; }
  bool IsVisible() const override { return !mFinished; }
  std::string Title() const override { return mTitle; }
  // Ends the program and whatever it started (SIGTERM to its process group, SIGKILL when it has not gone
  // half a second later) and reports it as cancelled.
  void Cancel() override;
  // Ends the program without reporting anything: whatever the completion would touch may be gone.
  void OwnerClosing() override;
  [[nodiscard]] bool Finished() const { return mFinished; }
  // The program's own process id (the one its windows carry in _NET_WM_PID).
  [[nodiscard]] int ProcessId() const { return mPid; }

private:
  ModalProcess(RunLoop& loop, const TopLevel* owner, std::string title, Completion done);
  void OnOutput();
  void OnReport();
  // Reads what the intermediary reported; true once it has closed its end (it is exiting).
  bool ReadReport();
  // Reads the intermediary's reports for at most `limit`; true once it has closed its end.
  bool WaitForReport(std::chrono::milliseconds limit);
  void ReapIntermediary();
  void SignalProgram(int signal);
  void ReadAvailable();
  void EndProgram();
  void Finish(bool completed);
  void StopWatching();

  RunLoop& mLoop;
  const TopLevel* mOwner;
  std::string mTitle;
  Completion mDone;
  // The program runs as the child of an intermediary, which reports the program's id and then its wait
  // status through mReport, where no waitpid of the host's can take it, and leads the program's group.
  int mPid = -1;
  int mIntermediary = -1;
  int mPipe = -1;
  int mReport = -1;
  int mProgramFd = -1; // signals the program itself; -1 where the kernel has no process descriptors
  WatchId mPipeWatch = 0;
  WatchId mReportWatch = 0;
  std::string mOutput;
  bool mFinished = false;
  bool mEnded = false;  // the intermediary closed its report pipe
  bool mReaped = false; // the intermediary was waited for
  std::int32_t mStatus = 0;
  std::size_t mStatusBytes = 0;
  int mExitStatus = -1;
};

} // namespace platform
