/*
 * Holds one process-wide key table of 256 bytes, in which the high bit marks a key as down. It
 * also maps characters to the US-layout virtual keys that type them, encodes code points as UTF-8
 * through AppendUtf8, and turns a KeyDown that carries text into its Char event.
 */
#include "framework/platform/keyboard.h"

#include "framework/platform/utf8.h"

namespace platform {

KeyboardState& KeyboardState::Instance() {
  // A function-local static made on the first call, so every caller shares the same table.
  static KeyboardState state;
  return state;
}

void KeyboardState::SetDown(int vk, bool down) {
  // Codes outside 0..255 are dropped, which keeps the index inside the table.
  if (vk < 0 || vk >= 256) {
    return;
  }
  auto& b = mTable[static_cast<std::size_t>(vk)];
  // Only the high bit changes and the low seven bits are kept: 0x01 set down becomes 0x81, and set
  // up again becomes 0x01.
  b = static_cast<std::uint8_t>(down ? (b | 0x80) : (b & 0x7F));
}

int VirtualKeyForChar(char32_t c) {
  // A lower-case letter types on its upper-case key: 'q' gives 'Q' (0x51).
  if (c >= 'a' && c <= 'z') {
    return static_cast<int>(c - 'a' + 'A');
  }
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
    return static_cast<int>(c);
  }
  switch (c) {
  case ' ':
    return 0x20;
  case '\r':
  case '\n':
    return 0x0D;
  case '\t':
    return 0x09;
  case '\b':
    return 0x08;
  case 0x1B:
    return 0x1B;
  case ';':
  case ':':
    return 0xBA;
  case '=':
  case '+':
    return 0xBB;
  case ',':
  case '<':
    return 0xBC;
  case '-':
  case '_':
    return 0xBD;
  case '.':
  case '>':
    return 0xBE;
  case '/':
  case '?':
    return 0xBF;
  case '`':
  case '~':
    return 0xC0;
  case '[':
  case '{':
    return 0xDB;
  case '\\':
  case '|':
    return 0xDC;
  case ']':
  case '}':
    return 0xDD;
  case '\'':
  case '"':
    return 0xDE;
  default:
    break;
  }
  // These are the shifted digit keys of a US layout, where index i is digit i: '@' sits at index
  // 2, so it gives '2'.
  static constexpr char kShiftedDigits[] = ")!@#$%^&*(";
  for (int i = 0; i < 10; ++i) {
    if (c == static_cast<char32_t>(kShiftedDigits[i])) {
      return '0' + i;
    }
  }
  // Anything no key types, such as 'é', falls through to 0.
  return 0;
}

std::string EncodeUtf8(char32_t c) {
  std::string out;
  AppendUtf8(out, c);
  return out;
}

std::optional<Event> TypedChar(const Event& keyDown) {
  // Text typed with Ctrl or Alt held is left out, as are events with no text.
  if (keyDown.type != EventType::KeyDown || keyDown.utf8.empty() || keyDown.mods.ctrl || keyDown.mods.alt) {
    return std::nullopt;
  }
  Event c;
  c.type = EventType::Char;
  c.utf8 = keyDown.utf8;
  c.mods = keyDown.mods;
  return c;
}

} // namespace platform
