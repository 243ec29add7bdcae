/*
 * Builds zenity's error or question arguments from a message request and runs them as a modal
 * process, mapping how it ended to a MessageAnswer.
 */
#include "framework/prompt/message_prompt.h"

namespace platform {

std::vector<std::string> ZenityMessageCommand(const MessageRequest& request) {
  const bool question = request.kind == MessageRequest::Kind::Question;
  // --no-markup makes zenity show characters such as < and & in the text as written.
  std::vector<std::string> args{"zenity", question ? "--question" : "--error", "--no-markup",
                                "--title=" + request.title, "--text=" + request.text};
  if (request.attachTo != 0) {
    args.push_back("--attach=" + std::to_string(request.attachTo));
  }
  return args;
}

std::unique_ptr<ModalProcess> StartMessagePrompt(RunLoop& loop, const TopLevel* owner,
                                                 const MessageRequest& request, MessageAnswered answered,
                                                 const MessageCommand& command) {
  // A null command gives no arguments, so no program starts.
  const std::vector<std::string> args = command ? command(request) : std::vector<std::string>{};
  const bool question = request.kind == MessageRequest::Kind::Question;
  return ModalProcess::Start(loop, owner, request.title, args,
                             [answered = std::move(answered), question](const ModalProcessResult& result) {
                               if (!answered) {
                                 return;
                               }
                               // A prompt that was cancelled, or whose runner died before
                               // reporting, is not completed and answers Cancelled.
                               if (!result.completed) {
                                 answered(MessageAnswer::Cancelled);
                               } else if (!question) {
                                 // An error window's exit status is not looked at: any completed
                                 // run answers Ok; for a question, every nonzero status, a
                                 // timeout's included, answers No.
                                 answered(MessageAnswer::Ok);
                               } else {
                                 // zenity answers a question with its exit status: 0 yes, 1 no, 5 a
                                 // timeout, -1 its window closed.
                                 answered(result.exitStatus == 0 ? MessageAnswer::Yes : MessageAnswer::No);
                               }
                             });
}

} // namespace platform
