/*
 * Turns X events into the layer's Event values and keeps the keyboard table in step with them.
 * TranslateEvent picks one case per X event type and fills in position, size and modifiers; for
 * keys it also takes the virtual key from VirtualKeyForKeysym and the UTF-8 text from the keysym's
 * code point. It returns nothing for events the layer ignores. NoteKeyboardState then takes the
 * translated event and writes the modifier keys from its modifiers, and the pressed key itself for
 * key events. Every function reads only its arguments and keeps no state between calls.
 */
#include "framework/platform/x11_events.h"

#include "framework/platform/key_codes.h"
#include "framework/platform/keyboard.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

// Xlib names its expose event type with a macro that would rewrite the layer's EventType::Expose.
static constexpr int kXExpose = Expose;
#undef Expose

namespace platform {
namespace {

// Latin-1 keysyms are their code points; Unicode keysyms carry theirs below 0x01000000.
char32_t CodePointForKeysym(KeySym sym) {
  // Printable ASCII and the printable upper half of Latin-1: the control codes 0x00 to 0x1F, 0x7F
  // and 0x80 to 0x9F fall through and give no text, so the keysym 0x41 gives 0x41 but Tab's keysym
  // gives 0.
  if ((sym >= 0x20 && sym < 0x7F) || (sym >= 0xA0 && sym < 0x100)) {
    return static_cast<char32_t>(sym);
  }
  // A Unicode keysym is 0x01000000 plus its code point, so the low 24 bits are the character.
  if ((sym & 0xFF000000) == 0x01000000) {
    return static_cast<char32_t>(sym & 0x00FFFFFF);
  }
  // 0 means no character, and TranslateEvent then leaves the event's text empty.
  return 0;
}

Modifiers ModifiersOf(unsigned state) {
  Modifiers m;
  // Each flag is the masked bit converted to bool, so any nonzero bit counts as set.
  m.shift = state & ShiftMask;
  m.ctrl = state & ControlMask;
  m.alt = state & Mod1Mask;
  m.leftButton = state & Button1Mask;
  m.rightButton = state & Button3Mask;
  return m;
}

MouseButton ButtonOf(unsigned button) {
  // Any button other than 1 and 3 maps to Middle; TranslateEvent handles 4 and 5 before it gets
  // here.
  return button == Button1 ? MouseButton::Left
                           : (button == Button3 ? MouseButton::Right : MouseButton::Middle);
}

} // namespace

int VirtualKeyForKeysym(unsigned long keysym) {
  const KeySym sym = keysym;
  switch (sym) {
  case XK_BackSpace:
    return vk::kBack;
  case XK_Tab:
  case XK_ISO_Left_Tab:
    return vk::kTab;
  case XK_Return:
  case XK_KP_Enter:
    return vk::kReturn;
  case XK_Escape:
    return vk::kEscape;
  case XK_Delete:
  case XK_KP_Delete:
    return vk::kDelete;
  case XK_Home:
    return vk::kHome;
  case XK_End:
    return vk::kEnd;
  case XK_Left:
    return vk::kLeft;
  case XK_Up:
    return vk::kUp;
  case XK_Right:
    return vk::kRight;
  case XK_Down:
    return vk::kDown;
  case XK_Shift_L:
  case XK_Shift_R:
    return vk::kShift;
  case XK_Control_L:
  case XK_Control_R:
    return vk::kControl;
  case XK_Alt_L:
  case XK_Alt_R:
    return vk::kMenu;
  default:
    break;
  }
  // F1 to F12 run in order in both sets: XK_F5 gives kF1 + 4.
  if (sym >= XK_F1 && sym <= XK_F12) {
    return vk::kF1 + static_cast<int>(sym - XK_F1);
  }
  // The other Latin-1 keysyms equal their character codes, so the character's mapping gives the
  // key. A keysym at or above 0x100 that no case above names has no virtual key.
  if (sym < 0x100) {
    return VirtualKeyForChar(static_cast<char32_t>(sym));
  }
  return 0;
}

std::optional<Event> TranslateEvent(const XEvent& xe, const X11Atoms& atoms, unsigned long keysym) {
  Event e;
  switch (xe.type) {
  case ButtonPress:
  case ButtonRelease: {
    const unsigned b = xe.xbutton.button;
    e.x = static_cast<float>(xe.xbutton.x);
    e.y = static_cast<float>(xe.xbutton.y);
    e.mods = ModifiersOf(xe.xbutton.state);
    // Buttons 4 and 5 are the wheel, up +1 and down -1 in wheelDy. Position and modifiers are
    // filled in before this, so wheel events carry them too.
    if (b == Button4 || b == Button5) {
      if (xe.type == ButtonRelease) {
        return std::nullopt; // a wheel notch is one press
      }
      e.type = EventType::Wheel;
      e.wheelDy = b == Button4 ? 1.f : -1.f;
    } else {
      e.type = xe.type == ButtonPress ? EventType::MouseDown : EventType::MouseUp;
      e.button = ButtonOf(b);
    }
    return e;
  }
  case EnterNotify:
    // Where the pointer came in: keys go to the control under it.
    e.type = EventType::MouseMove;
    e.x = static_cast<float>(xe.xcrossing.x);
    e.y = static_cast<float>(xe.xcrossing.y);
    e.mods = ModifiersOf(xe.xcrossing.state);
    return e;
  case LeaveNotify:
    // A leave carries no position.
    e.type = EventType::MouseLeave;
    return e;
  case MotionNotify:
    e.type = EventType::MouseMove;
    e.x = static_cast<float>(xe.xmotion.x);
    e.y = static_cast<float>(xe.xmotion.y);
    e.mods = ModifiersOf(xe.xmotion.state);
    return e;
  case KeyPress:
  case KeyRelease:
    e.type = xe.type == KeyPress ? EventType::KeyDown : EventType::KeyUp;
    // The keysym comes from the caller because resolving it needs the display. With the default 0
    // the key gets no virtual key and no text.
    e.vk = VirtualKeyForKeysym(keysym);
    e.mods = ModifiersOf(xe.xkey.state);
    // send_event is set when another client sent the event with XSendEvent rather than the server
    // producing it.
    e.forwarded = xe.xkey.send_event != 0;
    // Keys without a character (arrows, Shift, Return) have no text: a NUL here would type a character.
    if (const char32_t c = CodePointForKeysym(keysym); c != 0) {
      e.utf8 = EncodeUtf8(c);
    }
    return e;
  // kXExpose keeps Xlib's value of Expose, because the macro was undefined above.
  case kXExpose:
    e.type = EventType::Expose;
    e.x = static_cast<float>(xe.xexpose.x);
    e.y = static_cast<float>(xe.xexpose.y);
    e.width = xe.xexpose.width;
    e.height = xe.xexpose.height;
    return e;
  case ConfigureNotify:
    e.type = EventType::Configure;
    e.width = xe.xconfigure.width;
    e.height = xe.xconfigure.height;
    return e;
  case ClientMessage:
    // Only the WM_DELETE_WINDOW protocol message closes. data.l[0] holds the protocol atom as a
    // long and is compared as an unsigned long, like the atom.
    if (static_cast<unsigned long>(xe.xclient.data.l[0]) != atoms.wmDeleteWindow) {
      return std::nullopt;
    }
    e.type = EventType::Close;
    return e;
  case DestroyNotify:
    // Another client destroyed the window (or its parent): for the layer it closed.
    e.type = EventType::Close;
    return e;
  default:
    return std::nullopt;
  }
}

void NoteKeyboardState(const Event& e, KeyboardState& table) {
  // Only pointer, wheel and key events carry modifiers; any other event leaves the table as it is.
  switch (e.type) {
  case EventType::MouseDown:
  case EventType::MouseUp:
  case EventType::MouseMove:
  case EventType::Wheel:
  case EventType::KeyDown:
  case EventType::KeyUp:
    break;
  default:
    return;
  }
  // X gives the state from just before the event, so a Shift press arrives without ShiftMask.
  // kShift is cleared here and then set down by the key's own write below, which comes last and
  // wins.
  table.SetDown(vk::kShift, e.mods.shift);
  table.SetDown(vk::kControl, e.mods.ctrl);
  table.SetDown(vk::kMenu, e.mods.alt);
  if (e.type == EventType::KeyDown || e.type == EventType::KeyUp) {
    table.SetDown(e.vk, e.type == EventType::KeyDown);
  }
}

} // namespace platform
