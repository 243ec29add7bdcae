/*
 * Converts the host's key arguments into layer key events and tracks presses that may reach the
 * editor twice, handed over by the host and again at its window. KeyEventFromVst3 takes the
 * virtual key from the key code, falling back to the character, and the text from the character.
 * The ledger's host and window calls share queues of unpaired presses, the keys the host holds and
 * each key's last outcome; the two lookups first drop presses older than kEchoWindow.
 */
#include "framework/vst3/host_keys.h"

#include <algorithm>

#include "framework/platform/key_codes.h"
#include "framework/platform/keyboard.h"

namespace iplug::vst3 {

using namespace Steinberg;

namespace {

// The character a key code types when the host passes none with it.
char32_t CharOfCode(int16 keyCode, bool shift) {
  // ASCII codes: 128 plus 'A' (193) yields 'a' unless shift is held; other characters pass through
  // unchanged.
  if (keyCode >= VKEY_FIRST_ASCII) {
    const auto c = static_cast<char32_t>(keyCode - VKEY_FIRST_ASCII);
    return c >= 'A' && c <= 'Z' && !shift ? c - 'A' + 'a' : c;
  }
  // KEY_NUMPAD7 (31) yields '7'.
  if (keyCode >= KEY_NUMPAD0 && keyCode <= KEY_NUMPAD9) {
    return static_cast<char32_t>('0' + (keyCode - KEY_NUMPAD0));
  }
  switch (keyCode) {
  case KEY_SPACE:
    return ' ';
  case KEY_MULTIPLY:
    return '*';
  case KEY_ADD:
    return '+';
  case KEY_SUBTRACT:
    return '-';
  case KEY_DECIMAL:
    return '.';
  case KEY_DIVIDE:
    return '/';
  case KEY_EQUALS:
    return '=';
  default:
    return 0;
  }
}

// The layer's virtual key for a VST3 key code; 0 for none.
int VirtualKeyOfCode(int16 keyCode) {
  // Only F1 to F12 map here; F13 to F24 fall through to CharOfCode, which has no character for
  // them, so they yield 0.
  if (keyCode >= KEY_F1 && keyCode <= KEY_F12) {
    return platform::vk::kF1 + (keyCode - KEY_F1);
  }
  switch (keyCode) {
  case KEY_BACK:
    return platform::vk::kBack;
  case KEY_TAB:
    return platform::vk::kTab;
  case KEY_RETURN:
  // Keypad Enter is reported as the main Return key.
  case KEY_ENTER:
    return platform::vk::kReturn;
  case KEY_ESCAPE:
    return platform::vk::kEscape;
  case KEY_SPACE:
    return platform::vk::kSpace;
  case KEY_END:
    return platform::vk::kEnd;
  case KEY_HOME:
    return platform::vk::kHome;
  case KEY_LEFT:
    return platform::vk::kLeft;
  case KEY_UP:
    return platform::vk::kUp;
  case KEY_RIGHT:
    return platform::vk::kRight;
  case KEY_DOWN:
    return platform::vk::kDown;
  case KEY_DELETE:
    return platform::vk::kDelete;
  case KEY_SHIFT:
    return platform::vk::kShift;
  case KEY_CONTROL:
    return platform::vk::kControl;
  case KEY_ALT:
    return platform::vk::kMenu;
  default:
    break;
  }
  // A key that types a character (a letter, a digit, the keypad's) is that character's key.
  const char32_t c = CharOfCode(keyCode, false);
  return c != 0 ? platform::VirtualKeyForChar(c) : 0;
}

bool Printable(char32_t c) {
  // Rejects control characters, DEL and UTF-16 surrogate halves, which a lone char16 cannot
  // complete.
  return c >= 0x20 && c != 0x7F && !(c >= 0xD800 && c <= 0xDFFF);
}

} // namespace

std::optional<platform::Event> KeyEventFromVst3(char16 key, int16 keyCode, int16 modifiers, bool down) {
  platform::Event e;
  e.type = down ? platform::EventType::KeyDown : platform::EventType::KeyUp;
  e.mods.shift = (modifiers & kShiftKey) != 0;
  e.mods.alt = (modifiers & kAlternateKey) != 0;
  // Hosts on Linux name Ctrl either way.
  e.mods.ctrl = (modifiers & (kCommandKey | kControlKey)) != 0;
  e.vk = VirtualKeyOfCode(keyCode);
  // The host's own character wins; without one the code supplies it with shift applied, so
  // KEY_SPACE with key 0 still types a space.
  const char32_t c = Printable(key) ? static_cast<char32_t>(key) : CharOfCode(keyCode, e.mods.shift);
  if (e.vk == 0 && c != 0) {
    e.vk = platform::VirtualKeyForChar(c);
  }
  // Return never carries text, even if the host sends a printable character with it.
  if (c != 0 && e.vk != platform::vk::kReturn) {
    e.utf8 = platform::EncodeUtf8(c);
  }
  // E.g. KEY_PAUSE with key 0: no virtual key and no text, so no event.
  if (e.vk == 0 && e.utf8.empty()) {
    return std::nullopt;
  }
  return e;
}

void KeyPressLedger::ForgetStale(Clock::time_point now) {
  // Strictly older than the window, so a press exactly 500 ms old survives.
  const auto stale = [now](const Press& p) { return now - p.when > kEchoWindow; };
  std::erase_if(hostUnseen, stale);
  std::erase_if(windowUnseen, stale);
}

// One entry per distinct key, overwritten by each later press.
void KeyPressLedger::NoteUsed(int vk, bool used) {
  const auto it =
      std::find_if(lastUsed.begin(), lastUsed.end(), [vk](const auto& e) { return e.first == vk; });
  if (it == lastUsed.end()) {
    lastUsed.emplace_back(vk, used);
  } else {
    it->second = used;
  }
}

std::optional<bool> KeyPressLedger::HostPressSeen(int vk, Clock::time_point now) {
  ForgetStale(now);
  const auto it =
      std::find_if(windowUnseen.begin(), windowUnseen.end(), [vk](const Press& p) { return p.vk == vk; });
  if (it == windowUnseen.end()) {
    return std::nullopt;
  }
  const bool used = it->used;
  windowUnseen.erase(it);
  // Once one pair has matched, WindowPressIsEcho no longer needs the key to be held by the host.
  copiesSeen = true;
  if (std::find(hostHeld.begin(), hostHeld.end(), vk) == hostHeld.end()) {
    hostHeld.push_back(vk);
  }
  return used;
}

void KeyPressLedger::HostPressHandled(int vk, bool used, Clock::time_point now) {
  hostUnseen.push_back(Press{vk, used, now});
  if (std::find(hostHeld.begin(), hostHeld.end(), vk) == hostHeld.end()) {
    hostHeld.push_back(vk);
  }
  NoteUsed(vk, used);
}

// The last outcome recorded from either side; false for a key never pressed.
bool KeyPressLedger::HostRelease(int vk) {
  std::erase(hostHeld, vk);
  const auto it =
      std::find_if(lastUsed.begin(), lastUsed.end(), [vk](const auto& e) { return e.first == vk; });
  return it != lastUsed.end() && it->second;
}

bool KeyPressLedger::WindowPressIsEcho(int vk, Clock::time_point now) {
  ForgetStale(now);
  const auto it =
      std::find_if(hostUnseen.begin(), hostUnseen.end(), [vk](const Press& p) { return p.vk == vk; });
  if (it == hostUnseen.end()) {
    return false;
  }
  // Before any copy has been seen, only a key the host still holds can echo; after its release the
  // window press is the user's next one.
  if (!copiesSeen && std::find(hostHeld.begin(), hostHeld.end(), vk) == hostHeld.end()) {
    return false;
  }
  // Only the oldest match goes, so repeats pair off one to one.
  hostUnseen.erase(it);
  copiesSeen = true;
  return true;
}

void KeyPressLedger::WindowPressHandled(int vk, bool used, Clock::time_point now) {
  windowUnseen.push_back(Press{vk, used, now});
  NoteUsed(vk, used);
}

void KeyPressLedger::WindowRelease(int vk) {
  // The window's press ended before the host handed it over: a later hand-over is a press of its own.
  std::erase_if(windowUnseen, [vk](const Press& p) { return p.vk == vk; });
}

} // namespace iplug::vst3
