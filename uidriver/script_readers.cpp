// The small strict readers of the script language: selectors, key combinations, numbers, shot names.
#include "uidriver/script.h"

#include <array>
#include <charconv>
#include <cmath>

namespace mwui {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Counts ASCII digits starting at from; returns 0 when from is at or past the end.
std::size_t CountDigits(std::string_view text, std::size_t from) {
  std::size_t at = from;
  while (at < text.size() && IsDigit(text[at])) {
    ++at;
  }
  return at - from;
}

} // namespace

// Returns a view into the same buffer; empty or all-whitespace text gives an empty view.
std::string_view Trim(std::string_view text) {
  constexpr std::string_view kTrimSet{" \t\r\n\v\f"};
  const std::size_t first = text.find_first_not_of(kTrimSet);
  if (first == std::string_view::npos) {
    return {};
  }
  const std::size_t last = text.find_last_not_of(kTrimSet);
  return text.substr(first, last - first + 1);
}

// Accepts an optional sign and 1 to 9 ASCII digits, nothing else. The nine-digit cap keeps the
// result at most 999999999, so the accumulation cannot overflow int32. '+' alone and '12a' fail;
// '-007' gives -7.
bool ParseInt(std::string_view text, std::int32_t& value) {
  std::size_t at = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    at = 1;
  }
  const std::size_t digits = text.size() - at;
  if (digits < 1 || digits > 9 || CountDigits(text, at) != digits) {
    return false;
  }
  std::int32_t result = 0;
  for (; at < text.size(); ++at) {
    result = result * 10 + (text[at] - '0');
  }
  value = negative ? -result : result;
  return true;
}

// Checks the grammar by hand before converting: optional sign, digits with an optional '.' and
// fraction, at least one digit overall so '.5' and '5.' pass but '.' fails, then an optional
// exponent that needs digits. Spaces, 'inf', 'nan' or hex fail, and value is left unchanged on any
// failure.
bool ParseNumber(std::string_view text, double& value) {
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    ++at;
  }
  const std::size_t mantissaStart = at;
  std::size_t mantissaDigits = CountDigits(text, at);
  at += mantissaDigits;
  if (at < text.size() && text[at] == '.') {
    ++at;
    const std::size_t fraction = CountDigits(text, at);
    at += fraction;
    mantissaDigits += fraction;
  }
  if (mantissaDigits == 0) {
    return false;
  }
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
      ++at;
    }
    const std::size_t exponent = CountDigits(text, at);
    if (exponent == 0) {
      return false;
    }
    at += exponent;
  }
  if (at != text.size()) {
    return false;
  }
  // from_chars reads the classic format whatever the process locale says; it takes no leading plus.
  const bool negative = text[0] == '-';
  // Conversion starts past the sign. text[0] exists because a mantissa digit was found, and the
  // sign read from it is applied by hand.
  const char* first = text.data() + mantissaStart;
  const char* last = text.data() + text.size();
  double result = 0.0;
  const auto [end, error] = std::from_chars(first, last, result, std::chars_format::general);
  // A magnitude too large, such as 1e999, is rejected here.
  if (error != std::errc{} || end != last || !std::isfinite(result)) {
    return false;
  }
  value = negative ? -result : result;
  return true;
}

// Prefixes are case-sensitive. For knob the label ends at the first '#', and the rest must be a
// positive ParseInt: 'knob:Gain#2' gives name Gain and nth 2, while 'knob:#2' and 'knob:Gain#0'
// fail. Other prefixes take the rest verbatim, '#' included. selector is unchanged on failure.
bool ParseSelector(std::string_view text, Selector& selector) {
  const auto startsWith = [&](std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; };
  if (startsWith("knob:")) {
    const std::string_view rest = text.substr(5);
    if (rest.empty()) {
      return false;
    }
    std::string_view label = rest;
    std::int32_t nth = 1;
    if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
      label = rest.substr(0, hash);
      if (!ParseInt(rest.substr(hash + 1), nth) || nth < 1) {
        return false;
      }
    }
    if (label.empty()) {
      return false;
    }
    selector = Selector{kSelectorKnob, std::string(label), nth};
    return true;
  }
  struct Prefix {
    std::string_view text;
    std::int32_t kind;
  };
  constexpr std::array<Prefix, 3> kPrefixes{
      {{"id:", kSelectorId}, {"button:", kSelectorButton}, {"param:", kSelectorParam}}};
  for (const Prefix& prefix : kPrefixes) {
    if (startsWith(prefix.text)) {
      const std::string_view rest = text.substr(prefix.text.size());
      if (rest.empty()) {
        return false;
      }
      selector = Selector{prefix.kind, std::string(rest), 1};
      return true;
    }
  }
  return false;
}

// Writes '#n' only when nth is not 1, so 'knob:Gain#1' comes back as 'knob:Gain'. An unknown kind
// gives an empty string.
std::string FormatSelector(const Selector& selector) {
  switch (selector.kind) {
  case kSelectorKnob:
    return selector.nth == 1 ? "knob:" + selector.name
                             : "knob:" + selector.name + "#" + std::to_string(selector.nth);
  case kSelectorId:
    return "id:" + selector.name;
  case kSelectorParam:
    return "param:" + selector.name;
  case kSelectorButton:
    return "button:" + selector.name;
  default:
    return {};
  }
}

// Lowercases ASCII letters and splits on '+', dropping empty pieces. Every piece but the last must
// be cmd, ctrl, shift or alt, repeats allowed, and the last is the key: 'Cmd+S' gives cmd and 's'.
// Because empty pieces vanish, 'ctrl++' leaves the lone piece 'ctrl', which fails as a key.
bool ParseKeyCombo(std::string_view text, KeyCombo& combination) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  std::vector<std::string_view> pieces;
  std::string_view rest = lowered;
  while (true) {
    const std::size_t plus = rest.find('+');
    const std::string_view piece = rest.substr(0, plus);
    if (!piece.empty()) {
      pieces.push_back(piece);
    }
    if (plus == std::string_view::npos) {
      break;
    }
    rest = rest.substr(plus + 1);
  }
  if (pieces.empty()) {
    return false;
  }
  KeyCombo parsed;
  for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
    if (pieces[i] == "cmd") {
      parsed.cmd = true;
    } else if (pieces[i] == "ctrl") {
      parsed.ctrl = true;
    } else if (pieces[i] == "shift") {
      parsed.shift = true;
    } else if (pieces[i] == "alt") {
      parsed.alt = true;
    } else {
      return false;
    }
  }
  const std::string_view key = pieces.back();
  constexpr std::array<std::string_view, 8> kKeyNames{"escape", "return", "tab",   "up",
                                                      "down",   "left",   "right", "backspace"};
  bool valid = false;
  for (const std::string_view name : kKeyNames) {
    valid = valid || key == name;
  }
  if (!valid) {
    int characters = 0;
    // Counts bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte 'é' counts as
    // one character and passes.
    for (const char c : key) {
      const auto byte = static_cast<unsigned char>(c);
      characters += (byte & 0xC0u) != 0x80u ? 1 : 0;
    }
    valid = characters == 1;
  }
  if (!valid) {
    return false;
  }
  parsed.key = std::string(key);
  combination = parsed;
  return true;
}

// Covers click, dblclick, rclick, drag, wheel, key, type and menu through their contiguous enum
// values.
bool IsInputStep(std::int32_t kind) {
  return kind >= kStepClick && kind <= kStepMenu;
}

bool IsValidShotName(std::string_view text) {
  if (text.empty()) {
    return false;
  }
  for (const char c : text) {
    const bool allowed =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsDigit(c) || c == '.' || c == '_' || c == '-';
    if (!allowed) {
      return false;
    }
  }
  return true;
}

} // namespace mwui
