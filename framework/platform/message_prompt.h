// Modal message windows: a message with OK, or a question with Yes and No, shown by a program run as a
// modal prompt of the layer (modal_process.h), zenity by default. UI thread only.
#pragma once

#include "framework/platform/modal_process.h"

#include <functional>
#include <string>
#include <vector>

namespace platform {

struct MessageRequest {
  enum class Kind { Error, Question };
  Kind kind = Kind::Error;
  std::string title;
  std::string text; // plain text, shown as it stands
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

// Shows the message and serves `loop` until it is closed, cancelled, or its owner window closes.
[[nodiscard]] MessageAnswer RunMessagePrompt(RunLoop& loop, const TopLevel* owner,
                                             const MessageRequest& request,
                                             const MessageCommand& command = ZenityMessageCommand);

} // namespace platform
