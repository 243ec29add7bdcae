// The X11 backend's top-level windows under a real window manager (icewm, which puts a client two window
// levels inside its frame): a prompt's program's window is kept above ours, a prompt of a window embedded in
// a host's window ends when the host hides that window (not when the window manager does), a window asked
// into fullscreen keeps its one size, and a modal dialog takes the focus back from the window it blocks
// (icewm gives the focus to a clicked window whatever dialog is modal for it). Run by
// under_window_manager.sh on an X server (tests/support/with_x_server.sh).
#include "framework/platform/key_codes.h"
#include "framework/platform/x11_system.h"
#include "framework/prompt/modal_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Last: Xlib's macros clash with names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace std::chrono_literals;

// The test's own connection asks about windows of the program's connection, which the server may not have
// created yet when the question arrives (two connections' requests are served in no set order): such a
// question gets "no such window" as its answer, not the end of the process.
Display* gLook = nullptr;
XErrorHandler gDefaultHandler = nullptr;
int IgnoreWindowsNotYetThere(Display* d, XErrorEvent* e) {
  if (d == gLook && e->error_code == BadWindow) {
    return 0;
  }
  return gDefaultHandler != nullptr ? gDefaultHandler(d, e) : 0;
}

class UnderWindowManager : public ::testing::Test {
protected:
  void SetUp() override {
    look = XOpenDisplay(nullptr);
    gLook = look;
    gDefaultHandler = XSetErrorHandler(IgnoreWindowsNotYetThere);
    system = platform::X11System::Open();
    ASSERT_TRUE(system != nullptr && look != nullptr) << "needs an X server";
    platform::WindowOptions options;
    options.width = 200;
    options.height = 150;
    options.kind = platform::WindowKind::Main;
    options.title = "owner";
    window = system->CreateWindow(options);
    ASSERT_TRUE(window->Realize());
    window->Show();
    const Atom wmState = XInternAtom(look, "WM_STATE", False);
    ASSERT_TRUE(Serve([&] { return HasProperty(Id(), wmState); }, 20s)) << "the window manager manages ours";
    Serve([] { return false; }, 300ms);
  }

  void TearDown() override {
    window.reset();
    system.reset();
    if (look != nullptr) {
      XCloseDisplay(look);
    }
    XSetErrorHandler(gDefaultHandler);
    gLook = nullptr;
  }

  ::Window Id() const { return static_cast<::Window>(window->NativeHandle()); }

  bool Serve(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) {
        return false;
      }
      system->ProcessPending(20ms);
    }
    return true;
  }

  bool HasProperty(::Window w, Atom property) const {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(look, w, property, 0, 0, False, AnyPropertyType, &type, &format,
                                          &items, &after, &data) == Success &&
                       type != None;
    if (data != nullptr) {
      XFree(data);
    }
    return found;
  }

  std::vector<Atom> NetWmState() const {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<Atom> atoms;
    if (XGetWindowProperty(look, Id(), XInternAtom(look, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM,
                           &type, &format, &items, &after, &data) == Success &&
        type == XA_ATOM && data != nullptr) {
      const auto* values = reinterpret_cast<const Atom*>(data);
      atoms.assign(values, values + items);
    }
    if (data != nullptr) {
      XFree(data);
    }
    return atoms;
  }

  std::unique_ptr<platform::X11System> system;
  Display* look = nullptr;
  std::unique_ptr<platform::Window> window;
};

TEST_F(UnderWindowManager, AProgramsWindowTwoLevelsInsideAFrameIsKeptAboveOurs) {
  int ready[2] = {-1, -1};
  ASSERT_EQ(pipe(ready), 0);
  const pid_t program = fork();
  if (program == 0) {
    Display* d = XOpenDisplay(nullptr);
    const long self = getpid();
    const ::Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 120, 80, 0, 0, 0);
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&self), 1);
    XMapWindow(d, w);
    XSync(d, False);
    (void)!write(ready[1], &w, sizeof w);
    pause();
    _exit(0);
  }
  ASSERT_GT(program, 0);
  ::Window programWindow = 0;
  ASSERT_EQ(read(ready[0], &programWindow, sizeof programWindow), static_cast<ssize_t>(sizeof programWindow));
  window->KeepWindowsOfProcessAbove(program, [] { return true; });
  const auto transientFor = [&] {
    ::Window above = 0;
    return XGetTransientForHint(look, programWindow, &above) ? above : 0;
  };
  Serve([&] { return transientFor() != 0; }, 20s);
  EXPECT_EQ(transientFor(), Id());
  kill(program, SIGKILL);
  waitpid(program, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
}

// A host that closes its plug-in window by hiding it (withdrawing it) ends the editor's prompt; the window
// manager hiding it on another workspace does not.
TEST_F(UnderWindowManager,
       APromptEndsWhenTheHostHidesTheWindowHoldingItsOwnerNotWhenItShowsAnotherWorkspace) {
  const ::Window host = XCreateSimpleWindow(look, DefaultRootWindow(look), 0, 0, 300, 200, 0, 0, 0);
  XMapWindow(look, host);
  XFlush(look);
  const Atom wmState = XInternAtom(look, "WM_STATE", False);
  ASSERT_TRUE(Serve([&] { return HasProperty(host, wmState); }, 20s))
      << "the window manager manages the host's";
  platform::WindowOptions options;
  options.width = 200;
  options.height = 150;
  options.parent = host;
  const std::unique_ptr<platform::Window> editor = system->CreateWindow(options);
  ASSERT_TRUE(editor->Realize());
  editor->Show();
  Serve([] { return false; }, 200ms);
  bool ended = false;
  bool completed = true;
  const auto prompt = platform::ModalProcess::Start(system->Loop(), editor.get(), "Open", {"sleep", "30"},
                                                    [&](const platform::ModalProcessResult& result) {
                                                      ended = true;
                                                      completed = result.completed;
                                                    });
  ASSERT_TRUE(prompt != nullptr && !prompt->Finished());

  const auto showWorkspace = [&](long number) {
    XEvent ask{};
    ask.xclient.type = ClientMessage;
    ask.xclient.window = DefaultRootWindow(look);
    ask.xclient.message_type = XInternAtom(look, "_NET_CURRENT_DESKTOP", False);
    ask.xclient.format = 32;
    ask.xclient.data.l[0] = number;
    XSendEvent(look, DefaultRootWindow(look), False, SubstructureRedirectMask | SubstructureNotifyMask, &ask);
    XFlush(look);
  };
  const auto hostMapState = [&] {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(look, host, &attributes) ? attributes.map_state : -1;
  };
  showWorkspace(1);
  ASSERT_TRUE(Serve([&] { return hostMapState() == IsUnmapped; }, 20s))
      << "the window manager unmaps the windows of other workspaces";
  // Longer than the editor waits before it takes an unmapped holder for a hidden one.
  Serve([] { return false; }, 600ms);
  EXPECT_FALSE(ended) << "the prompt stays while another workspace shows";
  showWorkspace(0);
  ASSERT_TRUE(Serve([&] { return hostMapState() == IsViewable; }, 20s)) << "the first workspace shows again";

  XWithdrawWindow(look, host, DefaultScreen(look));
  XFlush(look);
  EXPECT_TRUE(Serve([&] { return ended; }, 20s)) << "hiding the host's window ends the prompt";
  EXPECT_FALSE(completed);
  XDestroyWindow(look, host);
  XFlush(look);
}

// What icewm's Alt+F11 does: the window manager is asked to put the focused window in fullscreen.
TEST_F(UnderWindowManager, AWindowAskedIntoFullscreenLeavesItAndKeepsItsSize) {
  const Atom netWmState = XInternAtom(look, "_NET_WM_STATE", False);
  const Atom fullscreen = XInternAtom(look, "_NET_WM_STATE_FULLSCREEN", False);
  XSelectInput(look, Id(), StructureNotifyMask);
  XEvent ask{};
  ask.xclient.type = ClientMessage;
  ask.xclient.window = Id();
  ask.xclient.message_type = netWmState;
  ask.xclient.format = 32;
  ask.xclient.data.l[0] = 1; // add
  ask.xclient.data.l[1] = static_cast<long>(fullscreen);
  ask.xclient.data.l[3] = 2; // from a pager, as a window manager's own key binding is
  XSendEvent(look, DefaultRootWindow(look), False, SubstructureRedirectMask | SubstructureNotifyMask, &ask);
  XFlush(look);
  const auto isFullscreen = [&] {
    const std::vector<Atom> state = NetWmState();
    return std::find(state.begin(), state.end(), fullscreen) != state.end();
  };
  // The window manager's answer is awaited, not a time: it put the window in fullscreen once it sized it to
  // the screen or marked the state.
  bool wentFullscreen = false;
  const auto watchSizes = [&] {
    while (XPending(look) > 0) {
      XEvent e{};
      XNextEvent(look, &e);
      if (e.type == ConfigureNotify && e.xconfigure.window == Id() && e.xconfigure.width != 200) {
        wentFullscreen = true;
      }
    }
    wentFullscreen = wentFullscreen || isFullscreen();
    return wentFullscreen;
  };
  const auto size = [&] {
    XWindowAttributes attributes{};
    XGetWindowAttributes(look, Id(), &attributes);
    return std::make_pair(attributes.width, attributes.height);
  };
  ASSERT_TRUE(Serve(watchSizes, 20s)) << "the window manager put the window in fullscreen";
  EXPECT_TRUE(Serve([&] { return !isFullscreen() && size() == std::make_pair(200, 150); }, 20s))
      << "the window left fullscreen and has its one size again";
  Serve([] { return false; }, 300ms);
  EXPECT_FALSE(isFullscreen());
  EXPECT_EQ(size(), std::make_pair(200, 150));
}

// While a modal dialog runs, a click on the window it blocks, or the window manager activating that window
// another way (a taskbar's button), leaves the focus with the dialog: the Escape typed next reaches it.
TEST_F(UnderWindowManager, AModalDialogTakesTheFocusBackFromTheWindowItBlocks) {
  platform::WindowOptions options;
  options.width = 120;
  options.height = 80;
  options.kind = platform::WindowKind::Dialog;
  options.title = "dialog";
  options.owner = window.get();
  const std::unique_ptr<platform::Window> dialog = system->CreateWindow(options);
  ASSERT_TRUE(dialog->Realize());
  bool escapeReachedTheDialog = false;
  dialog->SetHandler([&](const platform::Event& e) {
    escapeReachedTheDialog =
        escapeReachedTheDialog || (e.type == platform::EventType::KeyDown && e.vk == platform::vk::kEscape);
    return true;
  });
  dialog->Show();
  const auto dialogId = static_cast<::Window>(dialog->NativeHandle());
  const Atom netActiveWindow = XInternAtom(look, "_NET_ACTIVE_WINDOW", False);
  const auto activeWindow = [&] {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    ::Window active = 0;
    if (XGetWindowProperty(look, DefaultRootWindow(look), netActiveWindow, 0, 1, False, XA_WINDOW, &type,
                           &format, &items, &after, &data) == Success &&
        type == XA_WINDOW && items == 1) {
      active = *reinterpret_cast<const ::Window*>(data);
    }
    if (data != nullptr) {
      XFree(data);
    }
    return active;
  };
  const auto dialogHasTheKeys = [&] {
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(look, &focus, &revert);
    return activeWindow() == dialogId && focus == dialogId;
  };
  const platform::ModalScope modal(dialog.get());

  // The window manager's answer to each way: it gives the blocked window the focus (seen as it happens; the
  // dialog may have taken it back before the active window is read).
  XSelectInput(look, Id(), FocusChangeMask);
  XSync(look, False);
  bool ownerFocused = false;
  const auto ownerWasFocused = [&] {
    while (XPending(look) > 0) {
      XEvent e{};
      XNextEvent(look, &e);
      ownerFocused =
          ownerFocused || (e.type == FocusIn && e.xfocus.window == Id() && e.xfocus.detail != NotifyPointer &&
                           e.xfocus.detail != NotifyVirtual && e.xfocus.detail != NotifyNonlinearVirtual);
    }
    return ownerFocused;
  };
  const struct {
    const char* name;
    std::function<void()> act;
  } ways[] = {
      // Off the dialog, which opens centred over its owner.
      {"a click on it",
       [&] {
         const std::string click = "xdotool mousemove --window " + std::to_string(Id()) + " 10 140 click 1";
         ASSERT_EQ(std::system(click.c_str()), 0);
       }},
      {"a taskbar's activation",
       [&] {
         XEvent ask{};
         ask.xclient.type = ClientMessage;
         ask.xclient.window = Id();
         ask.xclient.message_type = netActiveWindow;
         ask.xclient.format = 32;
         ask.xclient.data.l[0] = 2; // from a pager or taskbar
         ask.xclient.data.l[1] = CurrentTime;
         XSendEvent(look, DefaultRootWindow(look), False, SubstructureRedirectMask | SubstructureNotifyMask,
                    &ask);
         XFlush(look);
       }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    dialog->Raise();
    ASSERT_TRUE(Serve(dialogHasTheKeys, 20s)) << "the dialog is active before";
    ownerWasFocused();
    ownerFocused = false;
    escapeReachedTheDialog = false;
    way.act();
    ASSERT_TRUE(Serve(ownerWasFocused, 20s)) << "the window manager focused the blocked window";
    EXPECT_TRUE(Serve(dialogHasTheKeys, 20s)) << "the dialog did not take the focus back";
    ASSERT_EQ(std::system("xdotool key Escape"), 0);
    EXPECT_TRUE(Serve([&] { return escapeReachedTheDialog; }, 5s)) << "Escape did not reach the dialog";
  }
}

} // namespace
