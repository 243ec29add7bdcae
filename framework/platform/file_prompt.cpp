/*
 * Builds the chooser's argument list and runs it through ModalProcess. A zero exit status counts
 * as a choice, and the path is read from the first line of the chooser's output.
 */
#include "framework/platform/file_prompt.h"

namespace platform {

std::vector<std::string> ZenityCommand(const FilePromptRequest& request) {
  std::vector<std::string> args{"zenity", "--file-selection"};
  const bool save = request.mode == FilePromptRequest::Mode::Save;
  std::string start = request.folder;
  // The slash makes a save name land inside the folder: folder "presets" and name "a.x" give
  // "--filename=presets/a.x".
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
  return args;
}

std::string FilePrompt::Run(RunLoop& loop, const TopLevel* owner, const FilePromptRequest& request,
                            const ChooserCommand& command) {
  const std::vector<std::string> args = command ? command(request) : std::vector<std::string>{};
  const ModalProcessResult result =
      ModalProcess::Run(loop, owner, request.mode == FilePromptRequest::Mode::Save ? "Save" : "Open", args);
  if (!result.completed || result.exitStatus != 0) {
    return {};
  }
  // Output without a newline is taken whole, since find then returns npos.
  return result.output.substr(0, result.output.find('\n'));
}

} // namespace platform
