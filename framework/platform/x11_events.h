// The X11 backend's translation of X events into the layer's events, apart from their dispatch: pure
// functions of the event and a few facts of the display, so that they are checked on synthetic events
// without a display. Only the X11 backend and its tests use this. Any thread.
#pragma once

#include "framework/platform/event.h"
#include "framework/platform/keyboard.h"
#include "framework/platform/x11_atoms.h"

#include <optional>

// Xlib's event type, declared as Xlib declares it, so that this header does not bring Xlib's macros in.
typedef union _XEvent XEvent;

namespace platform {

// One X event as the layer's event; nothing when the layer has no use for it (a wheel notch's release, a
// client message other than the close request, events of other kinds). A destroyed window closes. `keysym` is
// what the key of a key event stands for, which only the display knows. A press counts as one click (the
// backend counts repeated presses) and an expose names the area it exposes.
[[nodiscard]] std::optional<Event> TranslateEvent(const XEvent& xe, const X11Atoms& atoms,
                                                  unsigned long keysym = 0);

// The virtual key of an X keysym (0: none); printable Latin-1 keysyms as VirtualKeyForChar maps them.
[[nodiscard]] int VirtualKeyForKeysym(unsigned long keysym);

// Brings the keyboard table up to date with a translated pointer, wheel or key event, before it is
// dispatched; the backend's one place that writes the table. The event's modifiers are authoritative: the
// modifier keys follow them, so a key released outside our windows never stays down in the table.
void NoteKeyboardState(const Event& e, KeyboardState& table);

} // namespace platform
