// The modal file prompt: a chooser program (zenity's file selection by default) run as a modal prompt of
// the layer (modal_process.h). UI thread only.
#pragma once

#include "framework/platform/modal_process.h"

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

class FilePrompt {
public:
  // Runs the chooser and serves `loop` until it ends or the prompt is cancelled. Returns the chosen path
  // (the chooser's first output line) or "" when cancelled, failed, the chooser could not start, or the
  // owner window closed meanwhile.
  [[nodiscard]] static std::string Run(RunLoop& loop, const TopLevel* owner, const FilePromptRequest& request,
                                       const ChooserCommand& command = ZenityCommand);
};

} // namespace platform
