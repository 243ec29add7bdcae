// Modal message windows: a message with OK, or a question with Yes and No, shown by a program run as a
// modal prompt of the layer (modal_process.h), zenity by default; the answer arrives through a completion.
// UI thread only.
#pragma once

#include "framework/prompt/modal_process.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct MessageRequest {
  enum class Kind { Error, Question };
  Kind kind = Kind::Error;
  std::string title;
  std::string text;            // plain text, shown as it stands
  std::uintptr_t attachTo = 0; // the native top-level window the message stays above, 0 for none
};

enum class MessageAnswer {
  Ok,       // an error message was shown and closed
  Yes,      // a question was answered yes
  No,       // a question was answered no, or its window was closed
  Cancelled // nothing was shown (no program could start) or the prompt was cancelled
};

// The argument list of the message program for a request (the program first). Empty: none.
using MessageCommand = std::function<std::vector<std::string>(const MessageRequest&)>;

// zenity's error and question windows, without markup, so a file name shows as it is.
std::vector<std::string> ZenityMessageCommand(const MessageRequest& request);

using MessageAnswered = std::function<void(MessageAnswer)>;

// Shows the message and returns its prompt; `answered` runs as ModalProcess::Start says (later from the
// loop; never when the prompt or its owner window goes first). UI thread.
[[nodiscard]] std::unique_ptr<ModalProcess>
StartMessagePrompt(RunLoop& loop, const TopLevel* owner, const MessageRequest& request,
                   MessageAnswered answered, const MessageCommand& command = ZenityMessageCommand);

} // namespace platform
