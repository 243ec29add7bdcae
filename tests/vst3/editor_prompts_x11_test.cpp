// The editor's file chooser inside a host, as a user meets it: the host's own loop (the test host's run
// loop, which waits on its descriptors and timers) keeps turning while the chooser is open, the editor
// takes no input meanwhile, and removing the view ends the chooser. The chooser is a stand-in `zenity`
// first on PATH that records its arguments and waits to be released. Needs an X server (xvfb-run).
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/vst3/abi/iplugview.h"
#include "products/vst3/class_id.h"
#include "test_host.h"
#include "x11_children.h"

// After gtest: Xlib's macros (None, Bool, ...) clash with its names.
#include "tests/support/temp_folder.h"
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using namespace vst3test;
using namespace std::chrono_literals;

constexpr ParamID kCutoffId = 1;

// The host's own timer: counts its ticks and those that came from inside another handler of the loop
// (a plug-in's nested loop would run them there, if it served the host's loop at all).
class HostTimer final : public Linux::ITimerHandler {
public:
  explicit HostTimer(RunLoop& hostLoop) : loop(hostLoop) {}
  tresult queryInterface(const TUID, void** obj) noexcept override {
    *obj = nullptr;
    return kNoInterface;
  }
  VST3TEST_REFCOUNT
  void onTimer() noexcept override {
    ++ticks;
    nestedTicks += loop.handlerDepth > 1 ? 1 : 0;
  }

  RunLoop& loop;
  int ticks = 0;
  int nestedTicks = 0;
};

class LoopFrame final : public IPlugFrame {
public:
  explicit LoopFrame(RunLoop& hostLoop) : loop(hostLoop) {}
  tresult queryInterface(const TUID interfaceId, void** obj) noexcept override {
    if (Linux::IRunLoop::iid.matches(interfaceId)) {
      loop.addRef();
      *obj = &loop;
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  VST3TEST_REFCOUNT
  tresult resizeView(IPlugView* view, ViewRect* rect) noexcept override { return view->onSize(rect); }

  RunLoop& loop;
};

// A connection held from the first test to the last: an X server that sees its last client go resets
// itself, and a test that connects while it does is turned away.
class HeldConnection final : public ::testing::Environment {
public:
  void SetUp() override { mDisplay = XOpenDisplay(nullptr); }
  void TearDown() override {
    if (mDisplay != nullptr) {
      XCloseDisplay(mDisplay);
    }
  }

private:
  Display* mDisplay = nullptr;
};
[[maybe_unused]] ::testing::Environment* const kHeldConnection =
    ::testing::AddGlobalTestEnvironment(new HeldConnection);

class EditorPrompts : public ::testing::Test {
protected:
  void SetUp() override {
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "needs an X server";
    // The host's top-level window holds the editor two levels down, as hosts nest their plug-in frames,
    // and sits in a window manager's frame, as the window manager marks it (WM_STATE).
    wmFrame = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 900, 700, 0, 0, 0);
    topLevel = XCreateSimpleWindow(display, wmFrame, 0, 0, 900, 700, 0, 0, 0);
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    const long normalState[2] = {1, 0};
    XChangeProperty(display, topLevel, wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(normalState), 2);
    const Window frameWindow = XCreateSimpleWindow(display, topLevel, 0, 0, 900, 700, 0, 0, 0);
    parent = XCreateSimpleWindow(display, frameWindow, 0, 0, 900, 700, 0, 0, 0);
    XMapWindow(display, parent);
    XMapWindow(display, frameWindow);
    XMapWindow(display, topLevel);
    XMapWindow(display, wmFrame);
    XSync(display, False);

    std::ofstream(chooserDir.Path("zenity"))
        << "#!/bin/sh\n"
           "printf '%s\\n' \"$@\" > \"$CHOOSER_DIR/args\"\n"
           "echo $$ > \"$CHOOSER_DIR/pid.new\" && mv \"$CHOOSER_DIR/pid.new\" \"$CHOOSER_DIR/pid\"\n"
           "i=0\n"
           "while [ ! -e \"$CHOOSER_DIR/release\" ] && [ $i -lt 12000 ]; do sleep 0.01; i=$((i+1)); done\n"
           "[ -e \"$CHOOSER_DIR/release\" ] || touch \"$CHOOSER_DIR/answered\"\n"
           "exit 1\n";
    std::filesystem::permissions(chooserDir.Path("zenity"), std::filesystem::perms::owner_all);
    savedPath = std::getenv("PATH");
    setenv("CHOOSER_DIR", chooserDir.Root().c_str(), 1);
    setenv("XDG_DATA_HOME", chooserDir.Path("data").c_str(), 1); // the user preset folder
    setenv("PATH", (chooserDir.Root() + ":" + savedPath).c_str(), 1);

    module = std::make_unique<Module>(TARRAGON_BUNDLE_SO);
    ASSERT_TRUE(module->loaded());
    factory = module->factory();
    ASSERT_NE(factory, nullptr);
    {
      Instance instance(*factory, kTarragonClassId.bytes);
      instance.controller->setComponentHandler(&handler);
      view = instance.controller->createView("editor");
    }
    ASSERT_NE(view, nullptr);
    view->setFrame(&frame);
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(parent), "X11EmbedWindowID"), kResultOk);
    // Input sent before the editor's window is shown would reach the host's window instead.
    ASSERT_TRUE(loop.serve([this] { return EditorShown(); }, kPatience)) << "the editor's window is shown";
  }

  void TearDown() override {
    Release();
    if (view != nullptr) {
      view->removed();
      view->setFrame(nullptr);
      view->release();
    }
    if (factory != nullptr) {
      factory->release();
    }
    module.reset();
    if (display != nullptr) {
      XDestroyWindow(display, wmFrame);
      XCloseDisplay(display);
    }
    if (!savedPath.empty()) {
      setenv("PATH", savedPath.c_str(), 1);
    }
  }

  void Serve(std::chrono::milliseconds span) {
    (void)loop.serve([] { return false; }, span);
  }

  bool EditorShown() const {
    const Window editor = FirstChild(display, parent);
    XWindowAttributes attributes{};
    return editor != 0 && XGetWindowAttributes(display, editor, &attributes) != 0 &&
           attributes.map_state == IsViewable;
  }

  // The parent sits at the root's origin (no window manager), so window and screen points agree.
  void Drag(int fromX, int fromY, int toX, int toY) {
    XTestFakeMotionEvent(display, -1, fromX, fromY, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XFlush(display);
    Serve(60ms);
    for (int step = 1; step <= 4; ++step) {
      XTestFakeMotionEvent(display, -1, fromX + (toX - fromX) * step / 4, fromY + (toY - fromY) * step / 4,
                           CurrentTime);
      XFlush(display);
      Serve(30ms);
    }
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    Serve(120ms);
  }

  void PressKey(KeySym key) {
    const KeyCode code = XKeysymToKeycode(display, key);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
    Serve(100ms);
  }

  // A click on the preset name opens the menu; End and Return choose its last item, "Load preset...".
  // Returns the chooser's process id once it runs (0 when it never did).
  int OpenChooser() {
    descriptorsWithoutChooser = loop.descriptors.size();
    Drag(230, 18, 230, 18);
    PressKey(XK_End);
    PressKey(XK_Return);
    (void)loop.serve([this] { return std::filesystem::exists(chooserDir.Path("pid")); }, kPatience);
    int pid = 0;
    std::ifstream(chooserDir.Path("pid")) >> pid;
    return pid;
  }
  void Release() const { std::ofstream(chooserDir.Path("release")) << "go"; }
  bool Answered() const { return std::filesystem::exists(chooserDir.Path("answered")); }

  int CutoffGestures() const {
    return static_cast<int>(std::count(handler.begins.begin(), handler.begins.end(), kCutoffId));
  }
  int CutoffGestureEnds() const {
    return static_cast<int>(std::count(handler.ends.begin(), handler.ends.end(), kCutoffId));
  }

  static bool Gone(int pid) { return kill(pid, 0) == -1 && errno == ESRCH; }

  // The host's window leaves the screen, with the state a window manager gives it then (WM_STATE): iconic
  // when minimised, still normal when the window manager only shows another workspace, withdrawn when the
  // host hid the window (a plug-in window's close button in most hosts only hides it).
  enum WindowManagerState : long { kWithdrawn = 0, kNormal = 1, kIconic = 3 };
  void HideHostWindow(WindowManagerState state) {
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    const long value[2] = {state, 0};
    XChangeProperty(display, topLevel, wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(value), 2);
    XUnmapWindow(display, topLevel);
    XFlush(display);
  }
  void ShowHostWindow() {
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    const long normalState[2] = {1, 0};
    XChangeProperty(display, topLevel, wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(normalState), 2);
    XMapWindow(display, topLevel);
    XFlush(display);
    // Input sent before the editor's window is shown again would reach no window of the editor's.
    EXPECT_TRUE(loop.serve([this] { return EditorShown(); }, kPatience))
        << "the editor's window is shown again";
  }

  Display* display = nullptr;
  Window wmFrame = 0;
  Window topLevel = 0;
  Window parent = 0;
  TempFolder chooserDir{"editor-prompts"};
  std::string savedPath;
  std::unique_ptr<Module> module;
  IPluginFactory* factory = nullptr;
  ComponentHandler handler;
  RunLoop loop;
  LoopFrame frame{loop};
  IPlugView* view = nullptr;
  // What the editor watched in the host's loop before the chooser opened.
  std::size_t descriptorsWithoutChooser = 0;
};

TEST_F(EditorPrompts, TheHostsLoopTurnsWhileTheChooserIsOpenAndTheEditorTakesNoInputMeanwhile) {
  HostTimer timer(loop);
  ASSERT_EQ(loop.registerTimer(&timer, 10), kResultOk);
  const int pid = OpenChooser();
  ASSERT_GT(pid, 0) << "the chooser ran";
  const int ticksAtOpen = timer.ticks;
  EXPECT_TRUE(loop.serve([&] { return timer.ticks >= ticksAtOpen + 5; }, kPatience))
      << "the host's own timer fires while the chooser is open";
  EXPECT_EQ(kill(pid, 0), 0) << "with the chooser still open";
  EXPECT_FALSE(Answered());
  EXPECT_EQ(timer.nestedTicks, 0) << "no handler of the host's loop waits inside the plug-in";

  // An upward drag on the CUTOFF knob reaches nothing while the chooser is open ...
  Drag(124, 160, 124, 100);
  EXPECT_EQ(CutoffGestures(), 0);
  EXPECT_TRUE(handler.edits.empty());

  // ... and the editor takes input again once it is closed. The chooser's end reaches the editor a moment
  // after the process has gone: it stops watching the chooser then.
  Release();
  EXPECT_TRUE(loop.serve([&] { return Gone(pid) && loop.descriptors.size() == descriptorsWithoutChooser; },
                         kPatience))
      << "the chooser's end reaches the plug-in";
  Drag(124, 160, 124, 100);
  EXPECT_TRUE(loop.serve([this] { return CutoffGestureEnds() == 1; }, kPatience)) << "the drag ends";
  EXPECT_EQ(CutoffGestures(), 1);
  loop.unregisterTimer(&timer);
}

// The window manager's frame is not what a dialog is made transient for: the host's own window is.
TEST_F(EditorPrompts, TheChooserIsAttachedToTheHostsTopLevelWindow) {
  ASSERT_GT(OpenChooser(), 0);
  std::ifstream args(chooserDir.Path("args"));
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(args, line)) {
    lines.push_back(line);
  }
  EXPECT_NE(std::find(lines.begin(), lines.end(), "--attach=" + std::to_string(topLevel)), lines.end())
      << "arguments: " << ::testing::PrintToString(lines);
}

// Closing a plug-in window in a host such as Ardour only hides the window that holds the editor; the plug-in
// is not told. A chooser left open would wait for a window that is not there, and come back below the host.
TEST_F(EditorPrompts, HidingTheHostsWindowEndsTheChooserAndTheEditorTakesInputWhenShownAgain) {
  const int pid = OpenChooser();
  ASSERT_GT(pid, 0) << "the chooser ran";

  const struct {
    WindowManagerState state;
    const char* what;
  } keeping[] = {{kIconic, "a minimised window keeps its chooser, which a window manager minimises with it"},
                 {kNormal, "a window on another workspace keeps its chooser"}};
  for (const auto& away : keeping) {
    HideHostWindow(away.state);
    Serve(500ms);
    EXPECT_EQ(kill(pid, 0), 0) << away.what;
    ShowHostWindow();
  }

  HideHostWindow(kWithdrawn);
  EXPECT_TRUE(loop.serve([&] { return Gone(pid) && loop.descriptors.size() == descriptorsWithoutChooser; },
                         kPatience))
      << "hiding the host's window ends the chooser";
  EXPECT_FALSE(Answered());

  ShowHostWindow();
  Drag(124, 160, 124, 100);
  EXPECT_TRUE(loop.serve([this] { return CutoffGestureEnds() == 1; }, kPatience)) << "the drag ends";
  EXPECT_EQ(CutoffGestures(), 1) << "the editor takes input again once its window is shown";
}

TEST_F(EditorPrompts, RemovingTheViewWhileTheChooserIsOpenEndsItAndLeavesTheHostNothing) {
  const int pid = OpenChooser();
  ASSERT_GT(pid, 0) << "the chooser ran";
  ASSERT_EQ(kill(pid, 0), 0) << "the host gets its loop back while the chooser is open";
  EXPECT_EQ(view->removed(), kResultOk);
  view->setFrame(nullptr);
  EXPECT_EQ(view->release(), 0u);
  view = nullptr;
  // Ended at once, but gone only once its parent, the runner, ended too and the chooser was reaped.
  EXPECT_TRUE(loop.serve([&] { return Gone(pid); }, kPatience)) << "the chooser process is ended by its pid";
  EXPECT_FALSE(Answered());
  EXPECT_TRUE(loop.descriptors.empty()) << "every handler of the plug-in's is unregistered";
  EXPECT_TRUE(loop.timers.empty());
  // The host's loop goes on turning; nothing of the old editor is called.
  Serve(200ms);
}

} // namespace
