// The layer's clipboard for text: what a text field copies or cuts, and what it pastes. It lives in the
// process, shared by every editor and dialog of it. UI thread only.
#pragma once

#include <string>

namespace platform {

class Clipboard {
public:
  static Clipboard& Instance();
  void SetText(std::string utf8) { mText = std::move(utf8); }
  const std::string& Text() const { return mText; }

private:
  std::string mText;
};

} // namespace platform
