// Keys for the Tarragon editor inside a host: the keys a host hands over through IPlugView::onKeyDown, and
// an XEmbed embedder that finds the editor's window, hands it the focus and forwards what is typed. Needs
// an X server (run under tests/support/with_x_server.sh).
// GoogleTest before Xlib, whose macros (None) would rename GoogleTest's own.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "bundle_x11_test.h"
#include "embedded_editor.h"
#include "framework/vst3/abi/iplugview.h"
#include "framework/vst3/abi/keycodes.h"
#include "host_loop.h"
#include "test_host.h"
#include "x11_children.h"
#include "xembed_embedder.h"

using namespace vst3test;

namespace {

// The keys a host hands over: with a field or menu open the editor uses them all; with nothing open the
// keys it has no use for stay the host's.
void HostKeysReachTheEditor(IPluginFactory& factory, Display* display) {
  const Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 900, 700, 0, 0, 0);
  XMapWindow(display, parent);
  XSync(display, False);
  {
    EmbeddedEditor editor(factory, display, parent);
    EXPECT_TRUE(editor.attached) << "attached";
    // The pointer rests off the knobs, over the editor's background.
    XTestFakeMotionEvent(display, -1, 450, 600, CurrentTime);
    editor.Settle(std::chrono::milliseconds(60));

    struct Unused {
      char16 key;
      int16 code;
      const char* what;
    };
    for (const Unused& k :
         {Unused{u'q', 0, "q"}, Unused{0, KEY_RETURN, "Return"}, Unused{0, KEY_ENTER, "Enter"},
          Unused{0, KEY_DOWN, "Down"}, Unused{u' ', KEY_SPACE, "Space"}}) {
      EXPECT_TRUE(editor.KeyDown(k.key, k.code) == kResultFalse)
          << std::string("with nothing open the host keeps ") + k.what;
    }

    // Down, Down, Up: the menu's first item, "Enter value...", chosen with Return; then typed digits and
    // Return commit the value, every key used.
    editor.OpenKnobMenu();
    EXPECT_TRUE(editor.KeyDown(0, KEY_DOWN) == kResultTrue) << "an open menu uses Down";
    EXPECT_TRUE(editor.KeyDown(0, KEY_DOWN) == kResultTrue) << "an open menu uses Down again";
    EXPECT_TRUE(editor.KeyDown(0, KEY_UP) == kResultTrue) << "an open menu uses Up";
    EXPECT_TRUE(editor.KeyDown(0, KEY_RETURN) == kResultTrue) << "an open menu uses Return";
    EXPECT_TRUE(editor.Type(u"500")) << "an open field uses the digits typed";
    EXPECT_TRUE(editor.KeyDown(u'\r', KEY_RETURN) == kResultTrue) << "an open field uses Return";
    EXPECT_TRUE(std::abs(editor.LastCutoffEdit() - CutoffNormalized(500.0)) < 1e-3)
        << "Return commits 500 Hz (last edit " + std::to_string(editor.LastCutoffEdit()) + ")";
    EXPECT_TRUE(editor.KeyDown(0, KEY_RETURN) == kResultFalse)
        << "once committed, Return is the host's again";

    // The keypad: its Enter chooses and commits, its digits type.
    editor.OpenKnobMenu();
    editor.KeyDown(0, KEY_DOWN);
    EXPECT_TRUE(editor.KeyDown(0, KEY_ENTER) == kResultTrue) << "an open menu uses the keypad's Enter";
    EXPECT_TRUE(editor.KeyDown(u'2', KEY_NUMPAD2) == kResultTrue &&
                editor.KeyDown(u'0', KEY_NUMPAD0) == kResultTrue &&
                editor.KeyDown(0, KEY_NUMPAD0) == kResultTrue &&
                editor.KeyDown(u'0', KEY_NUMPAD0) == kResultTrue)
        << "an open field uses the keypad's digits";
    EXPECT_TRUE(editor.KeyDown(0, KEY_ENTER) == kResultTrue) << "an open field uses the keypad's Enter";
    EXPECT_TRUE(std::abs(editor.LastCutoffEdit() - CutoffNormalized(2000.0)) < 1e-3)
        << "the keypad's Enter commits 2000 Hz (last edit " + std::to_string(editor.LastCutoffEdit()) + ")";

    // Esc leaves the value as it was; Backspace and the arrows edit the text.
    editor.OpenKnobMenu();
    editor.KeyDown(0, KEY_DOWN);
    editor.KeyDown(0, KEY_RETURN);
    const auto editsBefore = editor.handler.edits.size();
    EXPECT_TRUE(editor.Type(u"90") && editor.KeyDown(0, KEY_ESCAPE) == kResultTrue)
        << "an open field uses Esc";
    EXPECT_TRUE(editor.handler.edits.size() == editsBefore) << "Esc commits nothing";
    editor.OpenKnobMenu();
    editor.KeyDown(0, KEY_DOWN);
    editor.KeyDown(0, KEY_RETURN);
    // "1x5" with the x taken out: Left, Backspace, End; Shift+Home selects all and "800" replaces it.
    editor.KeyDown(0x8, KEY_BACK); // whatever text the field started with is selected or at the caret
    editor.Type(u"1x5");
    EXPECT_TRUE(editor.KeyDown(0, KEY_LEFT) == kResultTrue && editor.KeyDown(0, KEY_BACK) == kResultTrue)
        << "an open field uses Left and Backspace";
    editor.KeyDown(0, KEY_END);
    editor.KeyDown(0, KEY_HOME, kShiftKey);
    editor.Type(u"800");
    editor.KeyDown(0, KEY_RETURN);
    EXPECT_TRUE(std::abs(editor.LastCutoffEdit() - CutoffNormalized(800.0)) < 1e-3)
        << "Shift+Home selected the text that 800 replaced (last edit " +
               std::to_string(editor.LastCutoffEdit()) + ")";
  }
  XDestroyWindow(display, parent);
  XSync(display, False);
}

// A host that hands a key over and also lets it reach the editor's window: the key is typed once. While the
// field is open the editor's window holds the keyboard focus, and gives it back when the field closes.
void KeysTakenOnceAndFocusReturned(IPluginFactory& factory, Display* display) {
  const Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 900, 700, 0, 0, 0);
  XMapWindow(display, parent);
  XSync(display, False);
  XSetInputFocus(display, parent, RevertToParent, CurrentTime);
  XSync(display, False);
  {
    EmbeddedEditor editor(factory, display, parent);
    const Window child = FirstChild(display, parent);
    editor.OpenKnobMenu();
    editor.KeyDown(0, KEY_DOWN);
    editor.KeyDown(0, KEY_RETURN);
    EXPECT_TRUE(editor.Await([&] { return FocusedWindow(display) == child; }))
        << "the open field holds the keyboard focus in the editor's window";

    // '3' handed over and the same press sent to the editor's window, then "00" handed over alone.
    const KeyCode three = XKeysymToKeycode(display, XK_3);
    XEvent press{};
    press.xkey.type = KeyPress;
    press.xkey.display = display;
    press.xkey.window = child;
    press.xkey.root = DefaultRootWindow(display);
    press.xkey.keycode = three;
    press.xkey.same_screen = True;
    XEvent release = press;
    release.xkey.type = KeyRelease;
    EXPECT_TRUE(editor.view->onKeyDown(u'3', 0, 0) == kResultTrue) << "the field uses 3";
    XSendEvent(display, child, False, NoEventMask, &press);
    editor.Settle(std::chrono::milliseconds(40));
    editor.view->onKeyUp(u'3', 0, 0);
    XSendEvent(display, child, False, NoEventMask, &release);
    editor.Settle(std::chrono::milliseconds(40));
    editor.Type(u"00");
    editor.KeyDown(0, KEY_RETURN);
    EXPECT_TRUE(std::abs(editor.LastCutoffEdit() - CutoffNormalized(300.0)) < 1e-3)
        << "the 3 was typed once: 300 Hz (last edit " + std::to_string(editor.LastCutoffEdit()) + ")";
    EXPECT_TRUE(editor.Await([&] { return FocusedWindow(display) == parent; }))
        << "the closed field gave the focus back to the host's window";

    // Keys that reach the editor's window alone are typed too. A window manager moves the focus to the
    // window clicked in (here: the host's) before the click arrives; the open field takes it back.
    editor.OpenKnobMenu();
    editor.KeyDown(0, KEY_DOWN);
    editor.KeyDown(0, KEY_RETURN);
    XSetInputFocus(display, parent, RevertToParent, CurrentTime);
    editor.Click(1, 120, 92);
    EXPECT_TRUE(editor.Await([&] { return FocusedWindow(display) == child; }))
        << "a click in the editor while the field is open leaves it the focus";
    for (KeySym key : {XK_BackSpace, XK_6, XK_0, XK_0, XK_Return}) {
      XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), True, CurrentTime);
      XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), False, CurrentTime);
      editor.Settle(std::chrono::milliseconds(40));
    }
    EXPECT_TRUE(std::abs(editor.LastCutoffEdit() - CutoffNormalized(600.0)) < 1e-3)
        << "keys typed into the focused editor commit 600 Hz (last edit " +
               std::to_string(editor.LastCutoffEdit()) + ")";
  }
  XDestroyWindow(display, parent);
  XSync(display, False);
}

// Whatever host keys the editor has no open field or menu for stay the host's: the pointer away from the
// editor, a key typed over it, a menu or field left open when the user clicked back into the host. Clicks
// inside the editor keep the field and menu working, and the focus goes back to a window that can take it.
void TheHostKeepsItsKeysOnceTheEditorIsLeft(IPluginFactory& factory, Display* display) {
  const Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 900, 700, 0, 0, 0);
  XSelectInput(display, parent, KeyPressMask | KeyReleaseMask);
  XMapWindow(display, parent);
  XSync(display, False);
  XSetInputFocus(display, parent, RevertToParent, CurrentTime);
  XSync(display, False);
  {
    EmbeddedEditor editor(factory, display, parent);
    const Window child = FirstChild(display, parent);
    const auto movePointer = [&](int x, int y) {
      XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
      editor.Settle(std::chrono::milliseconds(60));
    };
    const auto hostKeyEvents = [&] {
      XSync(display, False);
      int count = 0;
      XEvent e;
      while (XCheckWindowEvent(display, parent, KeyPressMask | KeyReleaseMask, &e)) {
        ++count;
      }
      return count;
    };

    // Over the preset bar's arrow, then off the editor: the arrows handed over are the host's.
    movePointer(360, 18);
    movePointer(895, 695);
    const auto editsBefore = editor.handler.edits.size();
    EXPECT_TRUE(editor.KeyDown(0, KEY_RIGHT) == kResultFalse && editor.KeyDown(0, KEY_LEFT) == kResultFalse)
        << "with the pointer gone from the editor the host keeps the arrows";
    EXPECT_TRUE(editor.handler.edits.size() == editsBefore)
        << "arrows handed over with the pointer gone step no preset";

    // Typed over the editor with nothing open: the host's focused window gets the key.
    movePointer(450, 600);
    hostKeyEvents();
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_space), True, CurrentTime);
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_space), False, CurrentTime);
    editor.Settle(std::chrono::milliseconds(60));
    int hostKeys = 0;
    editor.Await([&] { return (hostKeys += hostKeyEvents()) >= 2; });
    EXPECT_TRUE(hostKeys == 2) << "Space typed over the editor reaches the host's focused window";

    // A menu, then a field, left open for the host (it takes the focus back): the next key the host hands
    // over is the host's, and closes what was open.
    struct Left {
      int returnsToOpen; // Returns after Down that open it: 0 the menu, 1 the field
      const char* what;
    };
    for (const Left& left : {Left{0, "menu"}, Left{1, "field"}}) {
      editor.OpenKnobMenu();
      editor.KeyDown(0, KEY_DOWN);
      for (int i = 0; i < left.returnsToOpen; ++i) {
        editor.KeyDown(0, KEY_RETURN);
      }
      EXPECT_TRUE(editor.Await([&] { return FocusedWindow(display) == child; }))
          << std::string("the open ") + left.what + " holds the focus";
      XSetInputFocus(display, parent, RevertToParent, CurrentTime);
      movePointer(895, 695);
      const auto edits = editor.handler.edits.size();
      EXPECT_TRUE(editor.KeyDown(u' ', KEY_SPACE) == kResultFalse)
          << std::string("Space is the host's once it took the focus from the open ") + left.what;
      EXPECT_TRUE(editor.KeyDown(0, KEY_DOWN) == kResultFalse &&
                  editor.KeyDown(0, KEY_RETURN) == kResultFalse)
          << std::string("the ") + left.what + " left open is closed";
      EXPECT_TRUE(editor.handler.edits.size() == edits)
          << std::string("the ") + left.what + " closed changing nothing";
    }

    // The menu's first item clicked while a window manager moves the focus to the host's window first: the
    // field opens and takes what is handed over.
    editor.OpenKnobMenu();
    XSetInputFocus(display, parent, RevertToParent, CurrentTime);
    editor.Click(1, kKnobX + 30, kKnobY + 10);
    EXPECT_TRUE(editor.Type(u"250") && editor.KeyDown(0, KEY_RETURN) == kResultTrue)
        << "the clicked field takes keys";
    EXPECT_TRUE(std::abs(editor.LastCutoffEdit() - CutoffNormalized(250.0)) < 1e-3)
        << "the clicked item's field commits 250 Hz (last edit " + std::to_string(editor.LastCutoffEdit()) +
               ")";

    // The window that had the focus is gone when the field closes: the focus goes to the host's window.
    const Window other = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 50, 50, 0, 0, 0);
    XMapWindow(display, other);
    editor.Settle(std::chrono::milliseconds(60));
    XSetInputFocus(display, other, RevertToParent, CurrentTime);
    editor.OpenKnobMenu();
    editor.KeyDown(0, KEY_DOWN);
    editor.KeyDown(0, KEY_RETURN);
    XDestroyWindow(display, other);
    editor.Settle(std::chrono::milliseconds(0));
    editor.KeyDown(0, KEY_ESCAPE);
    EXPECT_TRUE(editor.Await([&] { return FocusedWindow(display) == parent; }))
        << "the field closed after the focus's window went gives the focus to the host's window";
  }
  XDestroyWindow(display, parent);
  XSync(display, False);
}

// The protocol's embedder: the editor's window carries _XEMBED_INFO, takes the focus the embedder hands
// it, asks for it when a field opens, and what the user types at the embedder reaches the field.
void XEmbedEmbedderTypesIntoTheEditor(IPluginFactory& factory, Display* display) {
  XEmbedEmbedder embedder(900, 700);
  EXPECT_TRUE(embedder.display() != nullptr) << "the embedder's connection";
  if (embedder.display() == nullptr) {
    return;
  }
  EmbeddedEditor editor(factory, display, embedder.parent());
  editor.loop.betweenTurns = [&embedder] { embedder.Pump(); };
  EXPECT_TRUE(embedder.FindClient() != 0) << "the editor's window appears in the embedder's";
  const std::optional<XEmbedEmbedder::Info> info = embedder.ReadInfo();
  EXPECT_TRUE(info.has_value()) << "XGetWindowProperty for _XEMBED_INFO succeeds";
  if (!info) {
    return;
  }
  EXPECT_TRUE(info->version == 0) << "the protocol's version 0";
  EXPECT_TRUE((info->flags & XEmbedEmbedder::kMapped) != 0) << "the shown editor asks to be mapped";
  embedder.Embed(*info);
  embedder.Send(XEmbedEmbedder::kWindowActivate);
  embedder.Send(XEmbedEmbedder::kFocusIn, XEmbedEmbedder::kFocusCurrent);
  embedder.Focus();
  editor.Settle(std::chrono::milliseconds(100), embedder.display());
  const Window child = embedder.FindClient();

  // What is typed at the embedder while the pointer is off the editor is forwarded to it: with nothing open
  // the editor takes none of it (the embedder's own keys), with the menu open it chooses.
  const auto typeAtTheEmbedder = [&](std::initializer_list<KeySym> keys) {
    XTestFakeMotionEvent(display, -1, 890, 690, CurrentTime);
    for (KeySym key : keys) {
      XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), True, CurrentTime);
      XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), False, CurrentTime);
      editor.Settle(std::chrono::milliseconds(60), embedder.display());
      // What reaches the embedder's window is forwarded on one of the host's turns, then settles in turn.
      editor.Settle(std::chrono::milliseconds(0), embedder.display());
    }
  };
  typeAtTheEmbedder({XK_Down, XK_Return, XK_5});
  EXPECT_TRUE(embedder.forwardedKeys == 6) << "the embedder forwarded what was typed at it";
  EXPECT_TRUE(editor.handler.edits.empty()) << "with nothing open forwarded keys change nothing";
  // The menu opens under the pointer and takes the X focus from the embedder: the rest comes straight.
  editor.OpenKnobMenu();
  EXPECT_TRUE(editor.Await([&] { return FocusedWindow(display) == child; }))
      << "the open menu holds the X focus";
  typeAtTheEmbedder({XK_Down, XK_Return, XK_BackSpace, XK_4, XK_0, XK_0, XK_Return});
  EXPECT_TRUE(std::abs(editor.LastCutoffEdit() - CutoffNormalized(400.0)) < 1e-3)
      << "keys typed at the embedder commit 400 Hz (last edit " + std::to_string(editor.LastCutoffEdit()) +
             ")";
  EXPECT_TRUE(editor.Await([&] { return FocusedWindow(display) == embedder.parent(); }))
      << "the closed field gave the X focus back to the embedder";
  // A forwarded press reaches the field as a typed one does.
  editor.OpenKnobMenu();
  typeAtTheEmbedder({XK_Down, XK_Return});
  for (KeySym key : {XK_BackSpace, XK_9, XK_0, XK_0, XK_Return}) {
    embedder.Forward(key);
    editor.Settle(std::chrono::milliseconds(60), embedder.display());
  }
  EXPECT_TRUE(std::abs(editor.LastCutoffEdit() - CutoffNormalized(900.0)) < 1e-3)
      << "forwarded keys commit 900 Hz (last edit " + std::to_string(editor.LastCutoffEdit()) + ")";

  // The editor painted its window.
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, child, &attributes);
  XImage* image = XGetImage(display, child, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  long painted = 0;
  for (int y = 0; image != nullptr && y < attributes.height; y += 4) {
    for (int x = 0; x < attributes.width; x += 4) {
      painted += XGetPixel(image, x, y) != 0 ? 1 : 0;
    }
  }
  if (image != nullptr) {
    XDestroyImage(image);
  }
  EXPECT_TRUE(attributes.map_state == IsViewable && painted > 1000)
      << "the embedded editor painted its window";

  // Without the focus, a menu that opens asks the embedder for it (which hands it over); Esc closes it.
  EXPECT_TRUE(embedder.received.empty()) << "with the focus handed over the editor asked for nothing";
  embedder.Send(XEmbedEmbedder::kFocusOut);
  editor.Settle(std::chrono::milliseconds(0), embedder.display());
  editor.OpenKnobMenu();
  const auto focusRequests = [&] {
    return std::count(embedder.received.begin(), embedder.received.end(), XEmbedEmbedder::kRequestFocus);
  };
  editor.Await([&] { return focusRequests() >= 1; });
  EXPECT_TRUE(focusRequests() == 1) << "an open menu asks the embedder for the focus";
  XTestFakeMotionEvent(display, -1, 890, 690, CurrentTime);
  XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Escape), True, CurrentTime);
  XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Escape), False, CurrentTime);
  editor.Settle(std::chrono::milliseconds(60), embedder.display());
  editor.OpenKnobMenu();
  EXPECT_TRUE(focusRequests() == 1) << "once handed the focus the editor does not ask again";
  // Another program's window takes the focus, and the embedder's window, deactivated, says so.
  const Window other = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 50, 50, 0, 0, 0);
  XMapWindow(display, other);
  editor.Settle(std::chrono::milliseconds(30), embedder.display());
  XSetInputFocus(display, other, RevertToParent, CurrentTime);
  XSync(display, False);
  embedder.Send(XEmbedEmbedder::kWindowDeactivate);
  editor.Settle(std::chrono::milliseconds(60), embedder.display());
  XDestroyWindow(display, other);
  XSync(display, False);
  EXPECT_TRUE(FirstChild(display, embedder.parent()) == child) << "the editor stays embedded";
  EXPECT_TRUE(editor.KeyDown(0, KEY_DOWN) == kResultFalse)
      << "the embedder's window deactivated closed the menu";
}

class EditorKeys : public BundleX11Test {};

TEST_F(EditorKeys, HostKeysReachTheEditor) {
  HostKeysReachTheEditor(*factory, display);
}

TEST_F(EditorKeys, KeysTakenOnceAndFocusReturned) {
  KeysTakenOnceAndFocusReturned(*factory, display);
}

TEST_F(EditorKeys, TheHostKeepsItsKeysOnceTheEditorIsLeft) {
  TheHostKeepsItsKeysOnceTheEditorIsLeft(*factory, display);
}

TEST_F(EditorKeys, XEmbedEmbedderTypesIntoTheEditor) {
  XEmbedEmbedderTypesIntoTheEditor(*factory, display);
}

} // namespace
