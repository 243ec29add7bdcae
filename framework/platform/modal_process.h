// A prompt that another program shows (a file chooser, a message or a question such as zenity's): the
// program runs as a child process, started without a shell, while the loop keeps serving events and
// timers. Meanwhile it is the innermost modal prompt (the layer's other windows take no input) and it is
// listed as a dialog window of its owner, so the automation driver can find and cancel it. When its owner
// window is destroyed, the prompt ends its program at once. UI thread only.
#pragma once

#include "framework/platform/run_loop.h"
#include "framework/platform/window.h"

#include <string>
#include <vector>

namespace platform {

struct ModalProcessResult {
  bool started = false;   // the program could be started
  bool completed = false; // it ended by itself (not cancelled, not cut short by the loop or its owner)
  int exitStatus = -1;    // its exit status when it exited normally, else -1
  std::string output;     // what it wrote to its standard output (bounded)
};

class ModalProcess final : public TopLevel {
public:
  // Runs `args` (the program first, looked up on PATH) and serves `loop` until it ends or is cancelled.
  [[nodiscard]] static ModalProcessResult Run(RunLoop& loop, const TopLevel* owner, std::string title,
                                              const std::vector<std::string>& args);

  WindowKind Kind() const override { return WindowKind::Dialog; }
  const TopLevel* Owner() const override { return mOwner; }
  bool IsVisible() const override { return true; }
  std::string Title() const override { return mTitle; }
  // Ends the program: SIGTERM to its process id, SIGKILL when it has not gone half a second later.
  void Cancel() override;
  void OwnerClosing() override;

private:
  ModalProcess(const TopLevel* owner, std::string title) : mOwner(owner), mTitle(std::move(title)) {}
  bool Poll(int timeoutMs);
  void ReadAvailable();

  const TopLevel* mOwner;
  std::string mTitle;
  int mPid = -1;
  int mPipe = -1;
  std::string mOutput;
  bool mFinished = false;
  bool mCancelled = false;
  int mExitStatus = -1;
};

} // namespace platform
