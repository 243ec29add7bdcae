// The automation script language: the whole parser, and the strict readers the runner reuses on each line.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "uidriver/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Built once for the process; ParseScript is handed these names on every input.
  static const std::vector<std::string> surfaces{"back", "prefs", "flavor-twin", "menu-presets"};
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  static_cast<void>(mwui::ParseScript(text, surfaces));

  // The bound is start <= size, so an empty input or a trailing newline still yields one empty
  // last line. On the last line, find returns npos and min clamps it to the end.
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    std::vector<std::string> tokens;
    std::string error;
    // Tokenize gets the trimmed line, while every other reader gets the raw line with its
    // surrounding whitespace.
    static_cast<void>(mwui::Tokenize(mwui::Trim(line), tokens, error));
    mwui::Selector selector;
    // FormatSelector runs only on a selector that parsed.
    if (mwui::ParseSelector(line, selector)) {
      static_cast<void>(mwui::FormatSelector(selector));
    }
    mwui::KeyCombo combination;
    static_cast<void>(mwui::ParseKeyCombo(line, combination));
    std::int32_t integer = 0;
    static_cast<void>(mwui::ParseInt(line, integer));
    double number = 0.0;
    static_cast<void>(mwui::ParseNumber(line, number));
    static_cast<void>(mwui::IsValidShotName(line));
    start = end + 1;
  }
  return 0;
}
