// The file prompt: a chooser program (zenity's file selection by default) run as a modal prompt of the
// layer (modal_process.h); the chosen path arrives through a completion. UI thread only.
#pragma once

#include "framework/prompt/modal_process.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct FilePromptRequest {
  enum class Mode { Open, Save };
  Mode mode = Mode::Open;
  std::string folder;          // where the chooser starts
  std::string defaultName;     // suggested file name when saving
  std::string extension;       // without the dot, e.g. "trpreset"
  std::string title;           // what the chooser is for, as its window's title says ("Save preset")
  std::uintptr_t attachTo = 0; // the native top-level window the chooser stays above, 0 for none
};

// The argument list of the chooser for a request (the program first). Empty: no chooser.
using ChooserCommand = std::function<std::vector<std::string>(const FilePromptRequest&)>;

// zenity's file selection, the chooser on a Linux desktop.
std::vector<std::string> ZenityCommand(const FilePromptRequest& request);

// The chosen path (the chooser's output without its one trailing newline: a file name may hold a newline),
// or "" when cancelled, failed or the chooser could not start.
using FileChosen = std::function<void(const std::string& path)>;

// The chooser could not be started; `program` is the one that could not: the command's first word, or
// the runner prompts start their programs with when it is missing beside the module or could not be
// started; "" when there was no command. `error` says why (an errno value); 0 when the program was not
// found.
using ChooserUnavailable = std::function<void(const std::string& program, int error)>;

// Starts the chooser and returns it; `chosen` runs as ModalProcess::Start says (later from the loop; never
// when the prompt or its owner window goes first). When the chooser cannot start, `unavailable` runs in
// its place when it is given. UI thread.
[[nodiscard]] std::unique_ptr<ModalProcess>
StartFilePrompt(RunLoop& loop, const TopLevel* owner, const FilePromptRequest& request, FileChosen chosen,
                const ChooserCommand& command = ZenityCommand, ChooserUnavailable unavailable = nullptr);

} // namespace platform
