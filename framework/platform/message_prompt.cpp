/*
 * Builds zenity's argument list for a message and runs it through ModalProcess::Run. The result is
 * turned into an answer from whether the prompt completed, the kind of request and the exit
 * status.
 */
#include "framework/platform/message_prompt.h"

namespace platform {

std::vector<std::string> ZenityMessageCommand(const MessageRequest& request) {
  const bool question = request.kind == MessageRequest::Kind::Question;
  return {"zenity", question ? "--question" : "--error", "--no-markup", "--title=" + request.title,
          "--text=" + request.text};
}

MessageAnswer RunMessagePrompt(RunLoop& loop, const TopLevel* owner, const MessageRequest& request,
                               const MessageCommand& command) {
  const std::vector<std::string> args = command ? command(request) : std::vector<std::string>{};
  const ModalProcessResult result = ModalProcess::Run(loop, owner, request.title, args);
  // A prompt that did not complete gives Cancelled for both kinds of request.
  if (!result.completed) {
    return MessageAnswer::Cancelled;
  }
  // An error message has only one answer, so any completed run is Ok whatever its status. For a
  // question, any status but 0 answers No, including -1.
  if (request.kind == MessageRequest::Kind::Error) {
    return MessageAnswer::Ok;
  }
  // zenity answers a question with its exit status: 0 yes, 1 no, 5 a timeout, -1 its window closed.
  return result.exitStatus == 0 ? MessageAnswer::Yes : MessageAnswer::No;
}

} // namespace platform
