// A prompt that another program shows (a file chooser, a message or a question such as zenity's). The
// program runs below our small runner (tarragon-prompt, installed beside the module or program that
// holds this code), which the host starts by posix_spawn: the host is never copied, none of its fork
// handlers runs, and its descriptors stay its own (the program gets its standard input and error). The
// call that starts a prompt returns at once; the loop watches the program's output and the runner's
// reports (RunLoop::WatchFd, which a host's run loop serves inside a plug-in) and hands the result to a
// completion, always later from the loop; no loop runs inside the caller. Meanwhile the prompt is the
// innermost modal prompt of its loop (the loop's other windows take no input but still paint; windows of
// other loops, another instance's editor, go on as before) and it is listed as a dialog window of its
// owner, so the automation driver can find and cancel it. The caller owns the prompt: destroying it, or
// destroying its owner window, ends the program and drops the completion unrun; either returns once the
// runner has ended the program and has been reaped, so no zombie stays behind and nothing of ours has to
// run later (the module may be unloaded right after). An open prompt goes before its loop; one that has
// ended, or whose owner window has closed, no longer touches the loop. The program also ends when the
// host process dies, whichever of its threads started it; a runner that dies (killed by a user or the OOM
// killer) ends its program and the prompt as cancelled, and the host, which never writes where that could
// raise SIGPIPE, lives on. The host sends no signal itself and waits for its runner only through a
// process descriptor, so a host that reaps every child (SIGCHLD ignored, or a handler calling
// waitpid(-1)) loses nothing and no freed process id is ever used. UI thread only.
#pragma once

#include "framework/platform/run_loop.h"
#include "framework/platform/window.h"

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
  // The program asked for (its name as given). When it could not start, the one that could not: the
  // prompt's program, or the runner when that is missing beside the module or could not be started.
  std::string program;
  // Why it could not start (an errno value) when it was there; 0 when it was not found.
  int startError = 0;
};

class ModalProcess final : public TopLevel {
public:
  using Completion = std::function<void(const ModalProcessResult&)>;

  // Starts `args` (the program first, looked up on PATH) as a prompt of `owner` served by `loop`, and
  // returns without waiting for anything. `done` runs once, always later from the loop: when the program
  // has ended, was cancelled, or could not start (result.started false); never when the prompt or its
  // owner window is destroyed first. UI thread.
  [[nodiscard]] static std::unique_ptr<ModalProcess> Start(RunLoop& loop, const TopLevel* owner,
                                                           std::string title,
                                                           const std::vector<std::string>& args,
                                                           Completion done);
  // Ends the program and whatever it started, if it still runs, without running the completion; returns
  // once the runner has ended it (within the grace time) and has been reaped.
  ~ModalProcess() override;
  ModalProcess(const ModalProcess&) = delete;
  ModalProcess& operator=(const ModalProcess&) = delete;

  WindowKind Kind() const override { return WindowKind::Dialog; }
  const TopLevel* Owner() const override { return mOwner; }
  bool IsVisible() const override { return !mClosing; }
  std::string Title() const override { return mTitle; }
  // Ends the program and whatever it started (its process group is asked to end and killed half a second
  // later); the owner takes input again at once, and the completion reports it as cancelled from the loop.
  void Cancel() override;
  // Ends the program without reporting anything (whatever the completion would touch may be gone) and
  // leaves the loop at once: the loop may go with the window. Returns once the runner has ended it (within
  // the grace time) and has been reaped.
  void OwnerClosing() override;
  // True once the completion has run or never will.
  [[nodiscard]] bool Finished() const { return mFinished; }
  // The program's own process id (the one its windows carry in _NET_WM_PID); 0 until the runner has
  // reported it.
  [[nodiscard]] int ProcessId() const { return mPid; }
  // Runs `known` from the loop with the program's process id once the runner reports it (at once when it
  // is known already); not when the program cannot start. UI thread.
  void OnProcessId(std::function<void(int pid)> known);
  // True while the prompt is open; stays safe to call after the prompt is gone (then false).
  [[nodiscard]] std::function<bool()> OpenCheck() const;

private:
  ModalProcess(RunLoop& loop, const TopLevel* owner, std::string title, Completion done);
  // Starts the runner; false when it could not (mResult.program says which program is missing).
  bool Spawn(const std::vector<std::string>& args);
  void OnOutput();
  void OnReport();
  // The runner's process descriptor is readable: it has exited.
  void OnRunnerExit();
  void ReadAvailable();
  void EndProgram();
  void Close();
  // Stops watching and timing on the loop, closes what it read and reaps the runner, which was told to end
  // and takes no longer than the grace time to end its program.
  void LeaveLoop();
  // Reports the result and runs the completion; the completion may destroy the prompt, so nothing of it
  // is touched after.
  void Finish();

  RunLoop& mLoop;
  const TopLevel* mOwner;
  std::string mTitle;
  Completion mDone;
  std::function<void(int)> mOnProcessId;
  std::shared_ptr<bool> mOpen = std::make_shared<bool>(true);
  ModalProcessResult mResult;
  int mPid = 0;
  int mOutput = -1;  // the program's standard output
  int mReports = -1; // what the runner reports
  int mControl = -1; // closing it ends the program
  int mRunner = -1;  // the runner's process descriptor, until the prompt ends
  WatchId mOutputWatch = 0;
  WatchId mReportWatch = 0;
  WatchId mRunnerWatch = 0; // once the program has ended, until the runner is reaped
  TimerId mFailureTimer = 0;
  std::string mReportBytes;
  bool mCancelled = false;
  bool mClosing = false; // cancelled, or the owner went: no more input held, nothing more shown
  bool mFinished = false;
};

} // namespace platform
