// The Tarragon editor in a host that embeds it by XEmbed and tells it about its own window's focus (as the
// VST3 SDK's reference host does): every focus move of the host's window, even into the editor's, comes as
// WINDOW_ACTIVATE or WINDOW_DEACTIVATE, no keys are forwarded and no window manager runs. The menus and
// the value field stay open and take what the user clicks and types; when another program's window takes
// the focus, what is open closes. Needs an X server (run under tests/support/with_x_server.sh).
// GoogleTest before Xlib, whose macros (None) would rename GoogleTest's own.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>

#include "bundle_x11_test.h"
#include "embedded_editor.h"
#include "framework/vst3/abi/keycodes.h"
#include "test_host.h"
#include "x11_children.h"
#include "xembed_embedder.h"

using namespace vst3test;

namespace {

constexpr ParamID kFlavorId = 0;
// Where the user clicks, in window pixels: the flavor selector and its list's fifth row (LIQUID, the
// fifth of eleven flavors), the preset name and its menu's second preset, the CUTOFF knob's menu's first
// item ("Enter value...").
constexpr int kSelectorX = 360, kSelectorY = 127;
constexpr int kFifthFlavorX = 330, kFifthFlavorY = 238;
constexpr int kPresetNameX = 230, kPresetNameY = 18;
constexpr int kSecondPresetX = 200, kSecondPresetY = 70;
constexpr int kEnterValueX = kKnobX + 30, kEnterValueY = kKnobY + 10;

// The least the host's loop turns after an action, giving whatever the host says of its focus every chance
// to close what should stay open; the wait then goes on until the host and the editor took in all of it.
constexpr std::chrono::milliseconds kSettle{400};

struct Session {
  Session(IPluginFactory& factory, Display* display)
      : embedder(900, 700, XEmbedEmbedder::Behaviour::ReactingToItsFocus),
        editor(factory, display, embedder.parent(), [this] { embedder.Pump(); }),
        child(FirstChild(display, embedder.parent())) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, child, &attributes);
    offEditorX = attributes.width + (900 - attributes.width) / 2;
    offEditorY = attributes.height + (700 - attributes.height) / 2;
  }

  // At a point of the host's window (a window manager may have put it anywhere on the screen).
  void Click(int button, int x, int y) {
    int screenX = 0;
    int screenY = 0;
    Window unused = 0;
    XTranslateCoordinates(editor.display, embedder.parent(), DefaultRootWindow(editor.display), x, y,
                          &screenX, &screenY, &unused);
    editor.Click(button, screenX, screenY);
    Settle();
  }
  // Returns once the host has seen what the editor did with the X focus, has told the editor, and the editor
  // has acted on it: each hop of that chain (the editor's window, the host's, the editor's again) is taken
  // in through round trips on both connections before the next.
  void Settle() {
    editor.Settle(kSettle, embedder.display());
    for (int hop = 0; hop < 2; ++hop) {
      embedder.Pump();
      editor.Settle(std::chrono::milliseconds(0), embedder.display());
    }
  }
  // Turns the host's loop until `done()` holds, for what the editor or the host do in answer to X input.
  bool Await(const std::function<bool()>& done) { return editor.Await(done); }
  // Typed as a user types, with the pointer off the editor: the keys go where the X focus is.
  void Type(std::initializer_list<KeySym> keys) {
    Display* d = editor.display;
    XTestFakeMotionEvent(d, -1, offEditorX, offEditorY, CurrentTime);
    for (KeySym key : keys) {
      XTestFakeKeyEvent(d, XKeysymToKeycode(d, key), True, CurrentTime);
      XTestFakeKeyEvent(d, XKeysymToKeycode(d, key), False, CurrentTime);
      editor.Settle(std::chrono::milliseconds(40), embedder.display());
    }
  }
  // Whether a menu or field holds the editor's keys: the X focus stays in its window only while one is open.
  [[nodiscard]] bool HoldsKeys() const { return FocusedWindow(editor.display) == child; }

  XEmbedEmbedder embedder;
  EmbeddedEditor editor;
  Window child;
  int offEditorX = 0;
  int offEditorY = 0;
};

// The user's three ways into a menu, then value entry, each with the host's window focused or not (no
// window manager: the focus may rest on the pointer, or a host may have set it on its window).
void MenusStayOpenAndTakeInput(IPluginFactory& factory, Display* display) {
  for (const bool hostFocused : {false, true}) {
    const std::string where = hostFocused ? " (host's window focused)" : " (focus on the pointer)";
    XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    Session s(factory, display);
    if (hostFocused) {
      s.embedder.Focus();
    }
    s.Await([&] { return s.embedder.embedded; });
    s.Settle();
    EXPECT_TRUE(s.editor.attached && s.embedder.embedded) << "the host embedded the editor" + where;
    const Window focusBefore = FocusedWindow(display);

    s.Click(1, kSelectorX, kSelectorY);
    EXPECT_TRUE(s.Await([&] { return s.HoldsKeys(); })) << "the flavor list stays open" + where;
    s.Click(1, kFifthFlavorX, kFifthFlavorY);
    s.Await([&] { return std::abs(s.editor.LastEdit(kFlavorId) - 0.4) < 1e-6; });
    EXPECT_TRUE(std::abs(s.editor.LastEdit(kFlavorId) - 0.4) < 1e-6)
        << "a click on the list's fifth row chooses LIQUID" + where + " (last edit " +
               std::to_string(s.editor.LastEdit(kFlavorId)) + ")";

    s.Click(1, kPresetNameX, kPresetNameY);
    EXPECT_TRUE(s.Await([&] { return s.HoldsKeys(); })) << "the preset menu stays open" + where;
    const auto editsBefore = s.editor.handler.edits.size();
    s.Click(1, kSecondPresetX, kSecondPresetY);
    EXPECT_TRUE(s.Await([&] { return s.editor.handler.edits.size() > editsBefore; }))
        << "a click on the second preset loads it" + where;
    EXPECT_TRUE(s.Await([&] { return !s.HoldsKeys(); })) << "the chosen preset closed the menu" + where;

    s.editor.OpenKnobMenu();
    s.Settle();
    EXPECT_TRUE(s.Await([&] { return s.HoldsKeys(); })) << "the knob's context menu stays open" + where;
    s.Click(1, kEnterValueX, kEnterValueY);
    EXPECT_TRUE(s.Await([&] { return s.HoldsKeys(); }))
        << "\"Enter value...\" opens the field, and it stays open" + where;
    s.Type({XK_BackSpace, XK_4, XK_0, XK_0, XK_Return});
    s.Await([&] { return std::abs(s.editor.LastCutoffEdit() - CutoffNormalized(400.0)) < 1e-3; });
    EXPECT_TRUE(std::abs(s.editor.LastCutoffEdit() - CutoffNormalized(400.0)) < 1e-3)
        << "digits typed and Return commit 400 Hz" + where + " (last edit " +
               std::to_string(s.editor.LastCutoffEdit()) + ")";
    s.Settle();
    EXPECT_TRUE(s.Await([&] { return FocusedWindow(display) == focusBefore; }))
        << "the committed field gave the focus back" + where;
  }
}

// Another program's window takes the focus while a menu or the field is open: the host's window loses it,
// the host says so, and what was open closes without changing anything.
void AnotherProgramTakingTheFocusClosesThem(IPluginFactory& factory, Display* display) {
  XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
  XSync(display, False);
  Session s(factory, display);
  Display* other = XOpenDisplay(nullptr);
  const Window otherWindow = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 50, 50, 0, 0, 0);
  XMapWindow(other, otherWindow);
  XSync(other, False);
  for (const bool field : {false, true}) {
    const std::string what = field ? "field" : "menu";
    XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    s.editor.OpenKnobMenu();
    s.Settle();
    if (field) {
      s.Click(1, kEnterValueX, kEnterValueY);
    }
    EXPECT_TRUE(s.Await([&] { return s.HoldsKeys(); })) << "the " + what + " is open";
    const auto edits = s.editor.handler.edits.size();
    const auto deactivations =
        std::count(s.embedder.sent.begin(), s.embedder.sent.end(), XEmbedEmbedder::kWindowDeactivate);
    XSetInputFocus(other, otherWindow, RevertToParent, CurrentTime);
    XSync(other, False);
    const auto deactivated = [&] {
      return std::count(s.embedder.sent.begin(), s.embedder.sent.end(), XEmbedEmbedder::kWindowDeactivate) >
             deactivations;
    };
    s.Await(deactivated);
    s.Settle();
    EXPECT_TRUE(deactivated()) << "the host deactivated its window as the " + what + "'s focus left";
    EXPECT_TRUE(FocusedWindow(display) == otherWindow)
        << "the other program keeps the focus the " + what + " lost";
    EXPECT_TRUE(s.editor.KeyDown(0, KEY_DOWN) == kResultFalse) << "the " + what + " closed";
    EXPECT_TRUE(s.editor.handler.edits.size() == edits) << "the " + what + " closed changing nothing";
  }
  XDestroyWindow(other, otherWindow);
  XCloseDisplay(other);
}

// Under a window manager (openbox) every click first gives the host's top-level window the focus, which the
// host answers with WINDOW_ACTIVATE, and only then reaches the window clicked in. A click into the editor
// keeps the menu and the field working; a click on the host's own window abandons the field typed into: it
// closes with nothing edited, and the next click into the editor commits nothing either.
void AClickOnTheHostsWindowAbandonsTheField(IPluginFactory& factory, Display* display) {
  Session s(factory, display);
  // The host's window shown and active, as a window manager makes a new window once it sees to it; asked
  // for here, so that it happens now rather than in the middle of what follows (and so that a window
  // mapped while the window manager was still starting is seen to at all).
  XEvent activate{};
  activate.xclient.type = ClientMessage;
  activate.xclient.window = s.embedder.parent();
  activate.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  activate.xclient.format = 32;
  activate.xclient.data.l[0] = 2; // asked for by a pager: done at once
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &activate);
  EXPECT_TRUE(s.Await([&] { return s.embedder.embedded && FocusedWindow(display) == s.embedder.parent(); }))
      << "the window manager showed the host's window and gave it the focus";
  const auto openField = [&] {
    s.Click(3, kKnobX, kKnobY);
    s.Await([&] { return s.HoldsKeys(); });
    s.Click(1, kEnterValueX, kEnterValueY);
    return s.Await([&] { return s.HoldsKeys(); });
  };
  EXPECT_TRUE(openField()) << "\"Enter value...\" clicked opens the field, and it keeps the focus";
  s.Type({XK_BackSpace, XK_4, XK_0, XK_0, XK_Return});
  s.Await([&] { return std::abs(s.editor.LastCutoffEdit() - CutoffNormalized(400.0)) < 1e-3; });
  EXPECT_TRUE(std::abs(s.editor.LastCutoffEdit() - CutoffNormalized(400.0)) < 1e-3)
      << "digits typed and Return commit 400 Hz (last edit " + std::to_string(s.editor.LastCutoffEdit()) +
             ")";

  EXPECT_TRUE(openField()) << "the field opens again";
  const auto edits = s.editor.handler.edits.size();
  s.Type({XK_BackSpace, XK_9, XK_9});
  // The host's own window, beside the editor.
  s.Click(1, s.offEditorX, s.offEditorY);
  EXPECT_TRUE(s.Await([&] { return FocusedWindow(display) == s.embedder.parent(); }))
      << "the click on the host's window took the focus from the field";
  // The editor's background.
  s.Click(1, 450, 600);
  EXPECT_TRUE(s.editor.handler.edits.size() == edits)
      << "the abandoned field changed nothing (last edit " + std::to_string(s.editor.LastCutoffEdit()) + ")";
  EXPECT_TRUE(!s.HoldsKeys()) << "the abandoned field is closed: the click into the editor leaves the focus";
}

class EditorXEmbed : public BundleX11Test {};

// Checks that need a window manager running (see vst3_editor_xembed_openbox); skipped without one.
class EditorXEmbedUnderAWindowManager : public BundleX11Test {
protected:
  void SetUp() override {
    BundleX11Test::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display, DefaultRootWindow(display),
                       XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False, AnyPropertyType,
                       &type, &format, &items, &after, &data);
    if (data != nullptr) {
      XFree(data);
    }
    if (items == 0) {
      GTEST_SKIP() << "no window manager runs";
    }
  }
};

TEST_F(EditorXEmbed, MenusStayOpenAndTakeInput) {
  MenusStayOpenAndTakeInput(*factory, display);
}

TEST_F(EditorXEmbed, AnotherProgramTakingTheFocusClosesThem) {
  AnotherProgramTakingTheFocusClosesThem(*factory, display);
}

TEST_F(EditorXEmbedUnderAWindowManager, AClickOnTheHostsWindowAbandonsTheField) {
  AClickOnTheHostsWindowAbandonsTheField(*factory, display);
}

} // namespace
