// The modal file prompt: a chooser program runs as a child process (started without a shell) while the
// loop keeps serving events and timers; the prompt is listed as a dialog window of its owner, so the
// automation driver can find and cancel it. UI thread only.
#pragma once

#include "framework/platform/run_loop.h"
#include "framework/platform/window.h"

#include <functional>
#include <string>
#include <vector>

namespace platform {

struct FilePromptRequest {
  enum class Mode { Open, Save };
  Mode mode = Mode::Open;
  std::string folder;      // where the chooser starts
  std::string defaultName; // suggested file name when saving
  std::string extension;   // without the dot, e.g. "trpreset"
};

// The argument list of the chooser for a request (the program first). Empty: no chooser.
using ChooserCommand = std::function<std::vector<std::string>(const FilePromptRequest&)>;

// zenity's file selection, the chooser on a Linux desktop.
std::vector<std::string> ZenityCommand(const FilePromptRequest& request);

class FilePrompt final : public TopLevel {
public:
  // Runs the chooser and serves `loop` until it ends or the prompt is cancelled. Returns the chosen path
  // (the chooser's first output line) or "" when cancelled, failed or the chooser could not start.
  [[nodiscard]] static std::string Run(RunLoop& loop, const TopLevel* owner, const FilePromptRequest& request,
                                       const ChooserCommand& command = ZenityCommand);

  WindowKind Kind() const override { return WindowKind::Dialog; }
  const TopLevel* Owner() const override { return mOwner; }
  bool IsVisible() const override { return true; }
  std::string Title() const override { return mTitle; }
  void Cancel() override;

private:
  FilePrompt(const TopLevel* owner, std::string title) : mOwner(owner), mTitle(std::move(title)) {}
  bool Poll(int timeoutMs);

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
