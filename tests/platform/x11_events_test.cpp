// The X11 backend's translation on synthetic X events: no display is opened.
#include "framework/platform/x11_events.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <X11/Xlib.h>
#include <X11/keysym.h>

// Xlib's macros of these names would rewrite the layer's EventType::Expose and MouseButton::None.
static constexpr int kXExpose = Expose;
#undef Expose
#undef None

namespace platform {
namespace {

// Any number serves here: translation compares a client message's first long with
// kAtoms.wmDeleteWindow, and the close test also checks one past it.
constexpr unsigned long kWmDelete = 301;
const X11Atoms kAtoms{.wmDeleteWindow = kWmDelete};

// Starts from a zeroed XEvent, so fields not set here, such as send_event, read as zero in
// translation.
XEvent Button(int type, unsigned button, int x, int y, unsigned state) {
  XEvent xe{};
  xe.xbutton.type = type;
  xe.xbutton.button = button;
  xe.xbutton.x = x;
  xe.xbutton.y = y;
  xe.xbutton.state = state;
  return xe;
}

XEvent Motion(int x, int y, unsigned state) {
  XEvent xe{};
  xe.xmotion.type = MotionNotify;
  xe.xmotion.x = x;
  xe.xmotion.y = y;
  xe.xmotion.state = state;
  return xe;
}

// Carries no keycode: each test passes the keysym to TranslateEvent separately, so no display or
// keymap is needed.
XEvent Key(int type, unsigned state) {
  XEvent xe{};
  xe.xkey.type = type;
  xe.xkey.state = state;
  return xe;
}

// All five presses share one position and state, so the position, click and modifier checks below
// apply to each. Button4 and Button5 become wheel steps of +1 and −1 with no button.
TEST(X11Events, PointerEventsCarryPositionButtonAndModifiers) {
  struct Case {
    const char* what;
    XEvent xe;
    EventType type;
    MouseButton button;
    float wheelDy;
  };
  const Case cases[] = {
      {"left press", Button(ButtonPress, Button1, 10, 20, ShiftMask), EventType::MouseDown, MouseButton::Left,
       0.f},
      {"right release", Button(ButtonRelease, Button3, 10, 20, ShiftMask), EventType::MouseUp,
       MouseButton::Right, 0.f},
      {"middle press", Button(ButtonPress, Button2, 10, 20, ShiftMask), EventType::MouseDown,
       MouseButton::Middle, 0.f},
      {"wheel away", Button(ButtonPress, Button4, 10, 20, ShiftMask), EventType::Wheel, MouseButton::None,
       1.f},
      {"wheel toward", Button(ButtonPress, Button5, 10, 20, ShiftMask), EventType::Wheel, MouseButton::None,
       -1.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Pointer events need no keysym argument.
    const std::optional<Event> e = TranslateEvent(c.xe, kAtoms);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->type, c.type);
    EXPECT_EQ(e->button, c.button);
    EXPECT_EQ(e->wheelDy, c.wheelDy);
    EXPECT_EQ(e->x, 10.f);
    EXPECT_EQ(e->y, 20.f);
    EXPECT_EQ(e->clicks, 1); // the backend counts repeated presses
    EXPECT_TRUE(e->mods.shift);
    EXPECT_FALSE(e->mods.ctrl);
  }

  // Held buttons come from the state's button masks, read into mods.leftButton and
  // mods.rightButton next to the keyboard modifiers.
  const std::optional<Event> move =
      TranslateEvent(Motion(3, 4, Button1Mask | Button3Mask | ControlMask), kAtoms);
  ASSERT_TRUE(move.has_value());
  EXPECT_EQ(move->type, EventType::MouseMove);
  EXPECT_EQ(move->x, 3.f);
  EXPECT_EQ(move->y, 4.f);
  EXPECT_TRUE(move->mods.leftButton);
  EXPECT_TRUE(move->mods.rightButton);
  EXPECT_TRUE(move->mods.ctrl);
  EXPECT_FALSE(move->mods.alt);

  // A wheel notch is one press: its release means nothing.
  EXPECT_FALSE(TranslateEvent(Button(ButtonRelease, Button4, 0, 0, 0), kAtoms).has_value());
}

// Every keysym is tried as both press and release, with the same code and text. Keys that type
// give text, and editing and modifier keys give a code and no text. Left and right variants share
// one code, and an unmapped keysym such as Page_Up still yields an event with code 0.
TEST(X11Events, KeysGetTheirNamedVirtualKeyAndText) {
  struct Case {
    unsigned long keysym;
    int vk;
    std::string utf8;
  };
  const Case cases[] = {
      {XK_a, 'A', "a"},
      {XK_7, '7', "7"},
      {XK_space, 0x20, " "},
      {XK_comma, 0xBC, ","},
      {XK_eacute, 0, "\xC3\xA9"},
      {0x010020AC, 0, "\xE2\x82\xAC"}, // a Unicode keysym: the euro sign
      {XK_BackSpace, 0x08, ""},
      {XK_Tab, 0x09, ""},
      {XK_ISO_Left_Tab, 0x09, ""},
      {XK_Return, 0x0D, ""},
      {XK_KP_Enter, 0x0D, ""},
      {XK_Escape, 0x1B, ""},
      {XK_Delete, 0x2E, ""},
      {XK_KP_Delete, 0x2E, ""},
      {XK_Home, 0x24, ""},
      {XK_End, 0x23, ""},
      {XK_Left, 0x25, ""},
      {XK_Up, 0x26, ""},
      {XK_Right, 0x27, ""},
      {XK_Down, 0x28, ""},
      {XK_Shift_L, 0x10, ""},
      {XK_Shift_R, 0x10, ""},
      {XK_Control_L, 0x11, ""},
      {XK_Control_R, 0x11, ""},
      {XK_Alt_L, 0x12, ""},
      {XK_Alt_R, 0x12, ""},
      {XK_F1, 0x70, ""},
      {XK_F12, 0x7B, ""},
      {XK_Page_Up, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "keysym 0x" << std::hex << c.keysym);
    for (const int type : {KeyPress, KeyRelease}) {
      // Control is held on every event, yet the text is still filled in. Whether Control stops
      // typing is decided later by TypedChar.
      const std::optional<Event> e = TranslateEvent(Key(type, ControlMask), kAtoms, c.keysym);
      ASSERT_TRUE(e.has_value());
      EXPECT_EQ(e->type, type == KeyPress ? EventType::KeyDown : EventType::KeyUp);
      EXPECT_EQ(e->vk, c.vk);
      EXPECT_EQ(e->utf8, c.utf8);
      EXPECT_TRUE(e->mods.ctrl);
      // Key leaves send_event at zero, so none of these counts as forwarded.
      EXPECT_FALSE(e->forwarded);
    }
  }
}

TEST(X11Events, AKeyAnotherProgramSentIsMarkedForwarded) {
  XEvent sent = Key(KeyPress, 0);
  sent.xkey.send_event = True; // what an embedding host's forwarded key looks like
  // The two events differ only in send_event, which alone decides forwarded.
  EXPECT_TRUE(TranslateEvent(sent, kAtoms, XK_3)->forwarded);
  EXPECT_FALSE(TranslateEvent(Key(KeyPress, 0), kAtoms, XK_3)->forwarded);
}

// Expose brings its rectangle and Configure only a size. A client message is a Close only when its
// first long is the delete atom, and DestroyNotify is also a Close.
TEST(X11Events, WindowEventsAndTheCloseRequest) {
  XEvent expose{};
  expose.xexpose.type = kXExpose;
  expose.xexpose.x = 5;
  expose.xexpose.y = 6;
  expose.xexpose.width = 70;
  expose.xexpose.height = 80;
  const std::optional<Event> exposed = TranslateEvent(expose, kAtoms);
  ASSERT_TRUE(exposed.has_value());
  EXPECT_EQ(exposed->type, EventType::Expose);
  EXPECT_EQ(exposed->x, 5.f);
  EXPECT_EQ(exposed->y, 6.f);
  EXPECT_EQ(exposed->width, 70);
  EXPECT_EQ(exposed->height, 80);

  XEvent configure{};
  configure.xconfigure.type = ConfigureNotify;
  configure.xconfigure.width = 300;
  configure.xconfigure.height = 200;
  const std::optional<Event> configured = TranslateEvent(configure, kAtoms);
  ASSERT_TRUE(configured.has_value());
  EXPECT_EQ(configured->type, EventType::Configure);
  EXPECT_EQ(configured->width, 300);
  EXPECT_EQ(configured->height, 200);

  XEvent message{};
  message.xclient.type = ClientMessage;
  // Format 32 makes the data read as longs, where the atom is compared.
  message.xclient.format = 32;
  message.xclient.data.l[0] = static_cast<long>(kWmDelete);
  const std::optional<Event> close = TranslateEvent(message, kAtoms);
  ASSERT_TRUE(close.has_value());
  EXPECT_EQ(close->type, EventType::Close);
  message.xclient.data.l[0] = static_cast<long>(kWmDelete + 1);
  EXPECT_FALSE(TranslateEvent(message, kAtoms).has_value());

  XEvent destroyed{};
  destroyed.xdestroywindow.type = DestroyNotify;
  const std::optional<Event> gone = TranslateEvent(destroyed, kAtoms);
  ASSERT_TRUE(gone.has_value());
  EXPECT_EQ(gone->type, EventType::Close);

  // A type with no translation gives an empty optional rather than an event.
  XEvent other{};
  other.type = PropertyNotify;
  EXPECT_FALSE(TranslateEvent(other, kAtoms).has_value());
}

// TypedChar turns a key press carrying text into a Char event and keeps its modifiers. Shift is
// allowed, but Control or Mod1 (read as alt), a release, or a key without text gives nothing.
TEST(X11Events, OnlyAPlainKeyPressWithTextTypesACharacter) {
  Event down = *TranslateEvent(Key(KeyPress, ShiftMask), kAtoms, XK_A);
  const std::optional<Event> typed = TypedChar(down);
  ASSERT_TRUE(typed.has_value());
  EXPECT_EQ(typed->type, EventType::Char);
  EXPECT_EQ(typed->utf8, "A");
  EXPECT_TRUE(typed->mods.shift);

  EXPECT_FALSE(TypedChar(*TranslateEvent(Key(KeyPress, ControlMask), kAtoms, XK_a)).has_value());
  EXPECT_FALSE(TypedChar(*TranslateEvent(Key(KeyPress, Mod1Mask), kAtoms, XK_a)).has_value());
  EXPECT_FALSE(TypedChar(*TranslateEvent(Key(KeyRelease, 0), kAtoms, XK_a)).has_value());
  EXPECT_FALSE(TypedChar(*TranslateEvent(Key(KeyPress, 0), kAtoms, XK_Left)).has_value());
}

// NoteKeyboardState sets or clears a key's own code on press and release. The modifier state of
// every key and pointer event also rewrites the Shift (0x10), Control (0x11) and Alt (0x12)
// entries, though a modifier key's own press sets its entry even when its state lacks it.
TEST(X11Events, KeyboardTableFollowsKeysAndTheModifiersOfEveryInputEvent) {
  KeyboardState table;
  const auto apply = [&](const XEvent& xe, unsigned long keysym = 0) {
    NoteKeyboardState(*TranslateEvent(xe, kAtoms, keysym), table);
  };
  // Shift goes down: its press carries the state from before it.
  apply(Key(KeyPress, 0), XK_Shift_L);
  EXPECT_TRUE(table.IsDown(0x10));
  apply(Key(KeyPress, ShiftMask), XK_a);
  EXPECT_TRUE(table.IsDown('A'));
  // Releasing A clears only A. The ShiftMask in its state keeps Shift down.
  apply(Key(KeyRelease, ShiftMask), XK_a);
  EXPECT_FALSE(table.IsDown('A'));
  EXPECT_TRUE(table.IsDown(0x10));
  // Shift was released outside our windows; the next move's state says so.
  apply(Motion(1, 1, ControlMask | Mod1Mask));
  // The motion's state lacks ShiftMask, so Shift clears, while ControlMask and Mod1Mask set
  // Control and Alt.
  EXPECT_FALSE(table.IsDown(0x10));
  EXPECT_TRUE(table.IsDown(0x11));
  EXPECT_TRUE(table.IsDown(0x12));
  // A button press whose state is zero clears Control and Alt.
  apply(Button(ButtonPress, Button1, 1, 1, 0));
  EXPECT_FALSE(table.IsDown(0x11));
  EXPECT_FALSE(table.IsDown(0x12));

  // Events that are not input leave the table alone.
  apply(Key(KeyPress, ControlMask), XK_Control_L);
  // A Char event and a Configure are not input: Control, set by the preceding press, stays down
  // through both.
  Event typed;
  typed.type = EventType::Char;
  NoteKeyboardState(typed, table);
  Event configure = MakeEvent(EventType::Configure, 10, 10);
  NoteKeyboardState(configure, table);
  EXPECT_TRUE(table.IsDown(0x11));
}

} // namespace
} // namespace platform
