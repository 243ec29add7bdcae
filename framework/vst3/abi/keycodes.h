// The key codes and modifier bits of IPlugView::onKeyDown/onKeyUp: an OS-independent numbering of the
// keys that have no character of their own, and the modifier keys held.
#pragma once

#include "framework/vst3/abi/funknown.h"

namespace Steinberg {

// The `keyCode` argument. Letters and digits may come as their upper-case ASCII code plus
// VKEY_FIRST_ASCII; many hosts pass only the character for them, with keyCode 0.
enum VirtualKeyCodes : int16 {
  KEY_BACK = 1,
  KEY_TAB,
  KEY_CLEAR,
  KEY_RETURN,
  KEY_PAUSE,
  KEY_ESCAPE,
  KEY_SPACE,
  KEY_NEXT,
  KEY_END,
  KEY_HOME,
  KEY_LEFT,
  KEY_UP,
  KEY_RIGHT,
  KEY_DOWN,
  KEY_PAGEUP,
  KEY_PAGEDOWN,
  KEY_SELECT,
  KEY_PRINT,
  KEY_ENTER, // the keypad's Enter
  KEY_SNAPSHOT,
  KEY_INSERT,
  KEY_DELETE,
  KEY_HELP,
  KEY_NUMPAD0,
  KEY_NUMPAD1,
  KEY_NUMPAD2,
  KEY_NUMPAD3,
  KEY_NUMPAD4,
  KEY_NUMPAD5,
  KEY_NUMPAD6,
  KEY_NUMPAD7,
  KEY_NUMPAD8,
  KEY_NUMPAD9,
  KEY_MULTIPLY,
  KEY_ADD,
  KEY_SEPARATOR,
  KEY_SUBTRACT,
  KEY_DECIMAL,
  KEY_DIVIDE,
  KEY_F1,
  KEY_F2,
  KEY_F3,
  KEY_F4,
  KEY_F5,
  KEY_F6,
  KEY_F7,
  KEY_F8,
  KEY_F9,
  KEY_F10,
  KEY_F11,
  KEY_F12,
  KEY_NUMLOCK,
  KEY_SCROLL,
  KEY_SHIFT,
  KEY_CONTROL,
  KEY_ALT,
  KEY_EQUALS,
  KEY_CONTEXTMENU,
  KEY_MEDIA_PLAY,
  KEY_MEDIA_STOP,
  KEY_MEDIA_PREV,
  KEY_MEDIA_NEXT,
  KEY_VOLUME_UP,
  KEY_VOLUME_DOWN,
  KEY_F13,
  KEY_F14,
  KEY_F15,
  KEY_F16,
  KEY_F17,
  KEY_F18,
  KEY_F19,
  KEY_F20,
  KEY_F21,
  KEY_F22,
  KEY_F23,
  KEY_F24,
  KEY_SUPER,
  VKEY_FIRST_CODE = KEY_BACK,
  VKEY_LAST_CODE = KEY_SUPER,
  VKEY_FIRST_ASCII = 128
};

// The `modifiers` argument: a set of these bits.
enum KeyModifier : int16 {
  kShiftKey = 1 << 0,
  kAlternateKey = 1 << 1,
  kCommandKey = 1 << 2, // Ctrl on Linux and Windows (Command on macOS)
  kControlKey = 1 << 3  // the Control key of macOS; no key of its own elsewhere
};

static_assert(KEY_RETURN == 4 && KEY_ESCAPE == 6 && KEY_END == 9 && KEY_HOME == 10);
static_assert(KEY_LEFT == 11 && KEY_UP == 12 && KEY_RIGHT == 13 && KEY_DOWN == 14);
static_assert(KEY_ENTER == 19 && KEY_DELETE == 22 && KEY_NUMPAD0 == 24 && KEY_DIVIDE == 39);
static_assert(KEY_F1 == 40 && KEY_F12 == 51 && KEY_SHIFT == 54 && KEY_F13 == 65 && KEY_SUPER == 77);

} // namespace Steinberg
