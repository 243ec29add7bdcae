// The layer's keyboard state table (one byte per Windows virtual key, high bit = down), key
// translation between characters and virtual keys, and the one UTF-8 encoder of the tree. The X11 backend
// keeps the table current; the automation driver may set it around a synthetic key; the editor reads modifier
// keys from the events and from this table. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "framework/platform/event.h"

namespace platform {

class KeyboardState {
public:
  static KeyboardState& Instance();

  using Table = std::array<std::uint8_t, 256>;
  const Table& Get() const { return mTable; }
  void Set(const Table& table) { mTable = table; }
  bool IsDown(int vk) const {
    return vk >= 0 && vk < 256 && (mTable[static_cast<std::size_t>(vk)] & 0x80) != 0;
  }
  void SetDown(int vk, bool down);

private:
  Table mTable{};
};

// The virtual key that types `c` on a US layout, or 0 when no key does (the counterpart of VkKeyScan).
int VirtualKeyForChar(char32_t c);
// UTF-8 of one code point; empty for an invalid one (a surrogate, or above U+10FFFF).
std::string EncodeUtf8(char32_t c);

// The Char event that follows a KeyDown with text and without Ctrl or Alt, like a character message after
// a key press: typed text for text fields. Nothing for other events.
[[nodiscard]] std::optional<Event> TypedChar(const Event& keyDown);

} // namespace platform
