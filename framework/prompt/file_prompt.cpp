/*
 * Builds zenity's file-selection arguments from a request and runs a chooser as a modal process,
 * turning how it ended into a chosen path or an empty one.
 */
#include "framework/prompt/file_prompt.h"

namespace platform {

std::vector<std::string> ZenityCommand(const FilePromptRequest& request) {
  std::vector<std::string> args{"zenity", "--file-selection"};
  if (!request.title.empty()) {
    args.push_back("--title=" + request.title);
  }
  const bool save = request.mode == FilePromptRequest::Mode::Save;
  std::string start = request.folder;
  // Example: folder "/home/u" and defaultName "a.trpreset" when saving give
  // --filename=/home/u/a.trpreset.
  if (!start.empty() && start.back() != '/') {
    start += '/';
  }
  if (save) {
    args.push_back("--save");
    args.push_back("--confirm-overwrite");
    start += request.defaultName;
  }
  if (!start.empty()) {
    args.push_back("--filename=" + start);
  }
  if (!request.extension.empty()) {
    args.push_back("--file-filter=*." + request.extension);
  }
  if (request.attachTo != 0) {
    args.push_back("--attach=" + std::to_string(request.attachTo));
  }
  return args;
}

std::unique_ptr<ModalProcess> StartFilePrompt(RunLoop& loop, const TopLevel* owner,
                                              const FilePromptRequest& request, FileChosen chosen,
                                              const ChooserCommand& command, ChooserUnavailable unavailable) {
  // A null command gives no arguments, so no program is found and the prompt does not start.
  const std::vector<std::string> args = command ? command(request) : std::vector<std::string>{};
  const bool save = request.mode == FilePromptRequest::Mode::Save;
  std::string title = !request.title.empty() ? request.title : save ? "Save" : "Open";
  return ModalProcess::Start(
      loop, owner, std::move(title), args,
      [chosen = std::move(chosen), unavailable = std::move(unavailable)](const ModalProcessResult& result) {
        // Without an `unavailable` callback a prompt that did not start goes on to the checks
        // below.
        if (!result.started && unavailable) {
          unavailable(result.program, result.startError);
          return;
        }
        if (!chosen) {
          return;
        }
        // A cancelled chooser or one that exited nonzero gives an empty path.
        if (!result.completed || result.exitStatus != 0) {
          chosen({});
          return;
        }
        std::string path = result.output;
        // Only one trailing newline is taken off, since a file name may itself end in a newline.
        if (!path.empty() && path.back() == '\n') {
          path.pop_back();
        }
        chosen(path);
      });
}

} // namespace platform
