// The window layer's own event type: every backend translates its native events into this in one place.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

enum class EventType {
  MouseDown,
  MouseUp,
  MouseMove,
  Wheel,
  KeyDown,
  KeyUp,
  Char,
  TouchCancel,
  MouseLeave, // the pointer left the window
  FocusLost,  // the keyboard focus went to another program's window for good
  Expose,
  Configure,
  Close,
  Timer,
  User
};

enum class MouseButton { Left = 0, Right = 1, Middle = 2, None = -1 };

struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool leftButton = false;  // held during a move
  bool rightButton = false; // held during a move
};

struct Event {
  EventType type = EventType::User;
  float x = 0.f; // window coordinates in physical pixels
  float y = 0.f;
  MouseButton button = MouseButton::None;
  int clicks = 1;      // 2 for the second press of a double click (real presses: counted by the backend)
  float wheelDy = 0.f; // notches, positive away from the user
  Modifiers mods;
  int vk = 0;       // Windows virtual-key code (KeyDown, KeyUp)
  std::string utf8; // KeyDown: the key's text; Char: the typed character
  // KeyDown, KeyUp: sent by another program (a host forwarding a key typed at its own window), not by the
  // window system for a key typed at ours.
  bool forwarded = false;
  std::uint64_t touchId = 0;
  int width = 0; // Configure: the new size; Expose: the damaged area
  int height = 0;
  std::intptr_t user = 0; // User: sender's payload
};

inline Event MakeEvent(EventType type, int width = 0, int height = 0) {
  Event e;
  e.type = type;
  e.width = width;
  e.height = height;
  return e;
}

} // namespace platform
