// The Tarragon editor view embedded the way a Linux host embeds it: a parent X11 window of the host's,
// a frame offering its run loop, attached() and removed(); the pointer (through the XTest extension)
// drags a knob and presses COMPACT, as a user would. A host's value reaches the sleeping editor's screen.
// Then the host's window is destroyed while the editor waits for a file chooser. Needs an X server (run under
// tests/support/with_x_server.sh).
// GoogleTest before Xlib, whose macros (None) would rename GoogleTest's own.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bundle_x11_test.h"
#include "framework/vst3/abi/iplugview.h"
#include "host_loop.h"
#include "products/vst3/class_id.h"
#include "test_host.h"
#include "x11_children.h"

using namespace vst3test;

namespace {

// A left-button press at one point, moved to another in steps and released there; the host's loop runs
// between the events so the editor sees each one as it comes.
void Drag(Display* display, HostLoop& loop, int fromX, int fromY, int toX, int toY) {
  XTestFakeMotionEvent(display, -1, fromX, fromY, CurrentTime);
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XFlush(display);
  loop.RunFor(std::chrono::milliseconds(60));
  for (int step = 1; step <= 4; ++step) {
    XTestFakeMotionEvent(display, -1, fromX + (toX - fromX) * step / 4, fromY + (toY - fromY) * step / 4,
                         CurrentTime);
    XFlush(display);
    loop.RunFor(std::chrono::milliseconds(30));
  }
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XFlush(display);
  loop.RunFor(std::chrono::milliseconds(120));
}

void PressKey(Display* display, HostLoop& loop, KeySym key) {
  const KeyCode code = XKeysymToKeycode(display, key);
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  XFlush(display);
  loop.RunFor(std::chrono::milliseconds(100));
}

// A new instance's editor view; the view alone keeps the instance alive.
IPlugView* CreateEditorView(IPluginFactory& factory, ComponentHandler& handler) {
  Instance instance(factory, kTarragonClassId.bytes);
  instance.controller->setComponentHandler(&handler);
  return instance.controller->createView("editor");
}

// A chooser that never answers, first on PATH as `zenity`: it writes its process id and waits; a chooser
// left to wait its time out marks that it answered.
std::filesystem::path InstallWaitingChooser() {
  char folderTemplate[] = "/tmp/tarragon-view-XXXXXX";
  const std::filesystem::path folder = mkdtemp(folderTemplate);
  std::ofstream(folder / "zenity") << "#!/bin/sh\n"
                                      "trap 'kill $waiting 2>/dev/null; exit 1' TERM\n"
                                      "sleep 20 & waiting=$!\n"
                                      "echo $$ > \"$CHOOSER_DIR/pid.new\" && mv \"$CHOOSER_DIR/pid.new\" "
                                      "\"$CHOOSER_DIR/pid\"\n"
                                      "wait $waiting\n"
                                      "touch \"$CHOOSER_DIR/answered\"\n";
  std::filesystem::permissions(folder / "zenity", std::filesystem::perms::owner_all);
  setenv("CHOOSER_DIR", folder.c_str(), 1);
  setenv("PATH", (folder.string() + ":" + std::getenv("PATH")).c_str(), 1);
  return folder;
}

int ReadPid(const std::filesystem::path& file) {
  int pid = 0;
  std::ifstream(file) >> pid;
  return pid;
}

// The host's window, made on a connection of the host's own, is destroyed from there while the editor's
// "Load preset..." chooser is open (by another thread of the host's, as a host's window can go at any
// moment). The chooser is ended, the process lives on, and the view is removed and released.
void HostWindowDestroyedDuringAPrompt(IPluginFactory& factory, Display* display) {
  const std::filesystem::path chooser = InstallWaitingChooser();
  Display* hostDisplay = XOpenDisplay(nullptr);
  const Window parent =
      XCreateSimpleWindow(hostDisplay, DefaultRootWindow(hostDisplay), 0, 0, 900, 700, 0, 0, 0);
  XMapWindow(hostDisplay, parent);
  XSync(hostDisplay, False);

  ComponentHandler handler;
  IPlugView* view = CreateEditorView(factory, handler);
  HostLoop loop;
  view->setFrame(&loop);
  EXPECT_TRUE(view->attached(reinterpret_cast<void*>(parent), "X11EmbedWindowID") == kResultOk)
      << "attached to a window of another connection";
  loop.RunUntil([&] { return loop.timers.empty(); }, kPatience);

  std::atomic<bool> destroyed{false};
  std::thread host([hostDisplay, parent, pidFile = chooser / "pid", &destroyed] {
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (!std::filesystem::exists(pidFile) && std::chrono::steady_clock::now() < end) {
      usleep(10'000);
    }
    XDestroyWindow(hostDisplay, parent);
    XSync(hostDisplay, False);
    destroyed = true;
  });
  // A click on the preset name opens the menu; End and Return choose its last item, "Load preset...".
  Drag(display, loop, 230, 18, 230, 18);
  PressKey(display, loop, XK_End);
  PressKey(display, loop, XK_Return);
  // The editor learns of the window's end on a later turn of the host's loop, and ends the chooser then.
  const auto chooserEnded = [&] {
    const int pid = ReadPid(chooser / "pid");
    return pid > 0 && kill(pid, 0) == -1 && errno == ESRCH;
  };
  loop.RunUntil([&] { return destroyed && chooserEnded(); }, kPatience);
  host.join();

  const int pid = ReadPid(chooser / "pid");
  EXPECT_TRUE(pid > 0) << "the chooser opened";
  EXPECT_TRUE(!std::filesystem::exists(chooser / "answered"))
      << "the chooser was ended with the host's window";
  EXPECT_TRUE(pid > 0 && kill(pid, 0) == -1 && errno == ESRCH) << "the chooser process is gone";
  EXPECT_TRUE(view->removed() == kResultOk) << "removed after the host's window went";
  view->setFrame(nullptr);
  EXPECT_TRUE(view->release() == 0) << "the view goes with its last reference";
  XCloseDisplay(hostDisplay);
  std::filesystem::remove_all(chooser);
}

int WindowWidth(Display* display, Window window) {
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, window, &attributes);
  return attributes.width;
}

// The pixels of a window's area, for telling whether it changed.
std::vector<unsigned long> AreaPixels(Display* display, Window window, int x, int y, int width, int height) {
  std::vector<unsigned long> pixels;
  XImage* image = XGetImage(display, window, x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  for (int row = 0; image != nullptr && row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      pixels.push_back(XGetPixel(image, column, row));
    }
  }
  if (image != nullptr) {
    XDestroyImage(image);
  }
  return pixels;
}

// A host's value arrives while the editor sleeps (no timer of ours in the host's loop, no input): the
// knob shows it after the host's next turns, and the editor sleeps again afterwards.
void HostValueWhileIdle(IPluginFactory& factory, Display* display) {
  const Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 900, 700, 0, 0, 0);
  XMapWindow(display, parent);
  XSync(display, False);
  Instance instance(factory, kTarragonClassId.bytes);
  ComponentHandler handler;
  instance.controller->setComponentHandler(&handler);
  IPlugView* view = instance.controller->createView("editor");
  HostLoop loop;
  view->setFrame(&loop);
  EXPECT_TRUE(view->attached(reinterpret_cast<void*>(parent), "X11EmbedWindowID") == kResultOk)
      << "attached again";
  // It sleeps once its first frames are shown.
  EXPECT_TRUE(loop.RunUntil([&] { return loop.timers.empty(); }, kPatience))
      << "the editor sleeps before the host's value";
  Window child = 0;
  ChildCount(display, parent, &child);
  // The CUTOFF knob.
  const std::vector<unsigned long> before = AreaPixels(display, child, 64, 100, 120, 120);
  constexpr ParamID kCutoffId = 1;
  EXPECT_TRUE(instance.controller->setParamNormalized(kCutoffId, 0.05) == kResultOk)
      << "the host sets CUTOFF";
  EXPECT_TRUE(
      loop.RunUntil([&] { return AreaPixels(display, child, 64, 100, 120, 120) != before; }, kPatience))
      << "the knob shows the host's value";
  EXPECT_TRUE(loop.RunUntil([&] { return loop.timers.empty(); }, kPatience))
      << "the editor sleeps again after the host's value";
  EXPECT_TRUE(view->removed() == kResultOk) << "removed";
  view->setFrame(nullptr);
  view->release();
  XDestroyWindow(display, parent);
  XSync(display, False);
}

class EditorView : public BundleX11Test {
protected:
  static void SetUpTestSuite() {
    XInitThreads(); // the host's second connection is used from a thread of its own
    BundleX11Test::SetUpTestSuite();
  }
};

TEST_F(EditorView, EmbeddedPaintsTakesADragAndFollowsCompactThenLeavesNothingBehind) {
  const Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 900, 700, 0, 0, 0);
  XMapWindow(display, parent);
  XSync(display, False);

  ComponentHandler handler;
  IPlugView* view = CreateEditorView(*factory, handler);
  ASSERT_NE(view, nullptr) << "createView(\"editor\")";
  HostLoop loop;
  view->setFrame(&loop);
  EXPECT_TRUE(view->attached(reinterpret_cast<void*>(parent), "X11EmbedWindowID") == kResultOk) << "attached";
  EXPECT_TRUE(loop.descriptors.size() == 3 && loop.timers.size() == 1)
      << "the editor registers its connection, its timer's wake-up, the plug-in's idle wake-up and a timer "
         "for its first frames";
  // Nothing moves once the first frames are shown: the host's loop has no timer of ours to tick, only
  // descriptors to watch.
  EXPECT_TRUE(loop.RunUntil([&] { return loop.timers.empty(); }, kPatience))
      << "an idle editor leaves the host no timer";

  Window child = 0;
  EXPECT_TRUE(ChildCount(display, parent, &child) == 1) << "one child window in the host's window";
  if (child != 0) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, child, &attributes);
    EXPECT_TRUE(attributes.width == 869 && attributes.height == 652) << "child has the editor's size";
    EXPECT_TRUE(attributes.map_state == IsViewable) << "child is shown";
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
    EXPECT_TRUE(painted > 1000) << "the editor painted its window";

    // The parent sits at the root's origin (no window manager), so window and screen points agree.
    // An upward drag on the CUTOFF knob is one gesture, with its edits, reported to the host.
    constexpr ParamID kCutoffId = 1;
    int xtestEvent = 0;
    int xtestError = 0;
    int xtestMajor = 0;
    int xtestMinor = 0;
    EXPECT_TRUE(XTestQueryExtension(display, &xtestEvent, &xtestError, &xtestMajor, &xtestMinor) == True)
        << "the X server offers XTest";
    Drag(display, loop, 124, 160, 124, 100);
    loop.RunUntil([&] { return !handler.ends.empty(); }, kPatience);
    EXPECT_TRUE(std::count(handler.begins.begin(), handler.begins.end(), kCutoffId) == 1)
        << "one beginEdit(CUTOFF)";
    EXPECT_TRUE(std::count(handler.ends.begin(), handler.ends.end(), kCutoffId) == 1)
        << "one endEdit(CUTOFF)";
    const auto cutoffEdits = std::count_if(handler.edits.begin(), handler.edits.end(),
                                           [](const auto& edit) { return edit.first == kCutoffId; });
    EXPECT_TRUE(cutoffEdits >= 1) << "the drag's values reach the host as performEdit(CUTOFF)";
    // 1200 Hz, the default, is 0.593 on the knob's exponential 20 Hz .. 20 kHz scale.
    EXPECT_TRUE(!handler.edits.empty() && handler.edits.back().second > 0.62)
        << "dragging up raises the cutoff from its default";

    // COMPACT shrinks the editor: the view asks the host to follow, and the sizes agree afterwards.
    Drag(display, loop, 654, 27, 654, 27);
    loop.RunUntil([&] { return !loop.requests.empty(); }, kPatience);
    EXPECT_TRUE(!loop.requests.empty() && loop.requests.back().right - loop.requests.back().left == 460 &&
                loop.requests.back().bottom - loop.requests.back().top == 652)
        << "COMPACT asks the host for 460 x 652";
    ViewRect reported{};
    view->getSize(&reported);
    EXPECT_TRUE(reported.right - reported.left == 460 && reported.bottom - reported.top == 652)
        << "getSize reports the compact size";
    XSync(display, False);
    EXPECT_TRUE(WindowWidth(display, child) == 460) << "the editor's window is 460 wide";
    // The knob's value readout hides 1.2 s after the drag; then nothing is left to wait for.
    EXPECT_TRUE(loop.RunUntil([&] { return loop.timers.empty(); }, kPatience))
        << "after the drag and the resize the editor leaves the host no timer";
  }

  EXPECT_TRUE(view->removed() == kResultOk) << "removed";
  EXPECT_TRUE(loop.descriptors.empty() && loop.timers.empty()) << "removed unregisters every handler";
  XSync(display, False);
  EXPECT_TRUE(ChildCount(display, parent, nullptr) == 0) << "removed destroys the editor's window";
  view->setFrame(nullptr);
  EXPECT_TRUE(view->release() == 0) << "the view goes with its last reference";
  XDestroyWindow(display, parent);
  XSync(display, False);
}

// COMPACT, then EXPAND, in hosts that follow the view's size requests each its own way: afterwards the host's
// window, the editor's window and the size the view reports agree (in a host that never follows, on the size
// the host made room for).
TEST_F(EditorView, CompactAndExpandAgreeWithTheHostsWindow) {
  struct Host {
    HostLoop::Sizing sizing;
    const char* name;
    int compactWidth; // the windows' width after COMPACT
  };
  struct Chip {
    const char* name;
    bool inPerform; // shown in the compact layout's perform overlay, which the PERFORM chip opens
    int x;
    int y;
    int asked; // the width the view asks for
  };
  for (const Host& host : {Host{HostLoop::Sizing::AsksFirst, "a host asking getSize first", 460},
                           Host{HostLoop::Sizing::ResizesAtOnce, "a host resizing at once", 460},
                           Host{HostLoop::Sizing::Refuses, "a host that never resizes", 869}}) {
    ComponentHandler handler;
    IPlugView* view = CreateEditorView(*factory, handler);
    ASSERT_NE(view, nullptr) << "createView(\"editor\")";
    ViewRect opening{};
    view->getSize(&opening);
    const Window parent =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(opening.right),
                            static_cast<unsigned>(opening.bottom), 0, 0, 0);
    XMapWindow(display, parent);
    XSync(display, False);
    HostLoop loop;
    loop.sizing = host.sizing;
    loop.resizeWindow = [&](int width, int height) {
      XResizeWindow(display, parent, static_cast<unsigned>(width), static_cast<unsigned>(height));
      XSync(display, False);
    };
    view->setFrame(&loop);
    EXPECT_TRUE(view->attached(reinterpret_cast<void*>(parent), "X11EmbedWindowID") == kResultOk)
        << "attached in " << host.name;
    loop.RunUntil([&] { return loop.timers.empty(); }, kPatience);
    const Window child = FirstChild(display, parent);

    for (const Chip& chip : {Chip{"COMPACT", false, 654, 27, 460}, Chip{"EXPAND", true, 200, 71, 869}}) {
      const std::string what = std::string(" after ") + chip.name + " in " + host.name;
      const int expected = chip.asked == 460 ? host.compactWidth : 869;
      const std::size_t asked = loop.requests.size();
      if (chip.inPerform) {
        Drag(display, loop, 416, 18, 416, 18);
      }
      Drag(display, loop, chip.x, chip.y, chip.x, chip.y);
      loop.RunUntil([&] { return loop.requests.size() > asked; }, kPatience);
      EXPECT_TRUE(loop.requests.size() == asked + 1 && loop.requests.back().right == chip.asked &&
                  loop.requests.back().bottom == 652)
          << "the view asks the host for " << chip.asked << " x 652" << what;
      loop.RunUntil(
          [&] {
            XSync(display, False);
            return WindowWidth(display, child) == expected;
          },
          kPatience);
      ViewRect reported{};
      view->getSize(&reported);
      EXPECT_EQ(WindowWidth(display, parent), expected) << "the host's window" << what;
      EXPECT_EQ(WindowWidth(display, child), expected) << "the editor's window" << what;
      EXPECT_TRUE(reported.right - reported.left == expected && reported.bottom - reported.top == 652)
          << "getSize reports " << reported.right - reported.left << " x " << reported.bottom - reported.top
          << what;
    }

    EXPECT_TRUE(view->removed() == kResultOk) << "removed";
    view->setFrame(nullptr);
    view->release();
    XDestroyWindow(display, parent);
    XSync(display, False);
  }
}

TEST_F(EditorView, HostValueWhileIdle) {
  HostValueWhileIdle(*factory, display);
}

TEST_F(EditorView, HostWindowDestroyedDuringAPrompt) {
  HostWindowDestroyedDuringAPrompt(*factory, display);
}

} // namespace
