// The editor's file chooser inside a host, as a user meets it: the host's own loop (the test host's run
// loop, which waits on its descriptors and timers) keeps turning while the chooser is open, the editor
// takes no input meanwhile, and removing the view ends the chooser. The chooser is a stand-in `zenity`
// first on PATH that records its arguments and waits to be released. Needs an X server
// (tests/support/with_x_server.sh).
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "framework/vst3/abi/iplugview.h"
#include "host_loop.h"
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
           "[ -e \"$CHOOSER_DIR/release\" ] || { touch \"$CHOOSER_DIR/answered\"; exit 1; }\n"
           "[ -e \"$CHOOSER_DIR/answer\" ] || exit 1\n"
           "cat \"$CHOOSER_DIR/answer\"\n";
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
    view->setFrame(&loop);
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(parent), "X11EmbedWindowID"), kResultOk);
    // Input sent before the editor's window is shown would reach the host's window instead.
    ASSERT_TRUE(loop.RunUntil([this] { return EditorShown(); }, kPatience)) << "the editor's window is shown";
    ASSERT_TRUE(loop.RunUntil([this] { return loop.timers.empty(); }, kPatience)) << "the editor sleeps";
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

  void Serve(std::chrono::milliseconds span) { loop.RunFor(span); }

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

  // A click on the preset name opens the menu; `choose` and Return choose an item: End alone its last,
  // "Load preset...", End and Up the one before, "Save preset...". Returns the chooser's process id once it
  // runs (0 when it never did).
  int OpenChooser(std::initializer_list<KeySym> choose = {XK_End}) {
    descriptorsWithoutChooser = loop.descriptors.size();
    timersWithoutChooser = loop.timers.size();
    Drag(230, 18, 230, 18);
    for (const KeySym key : choose) {
      PressKey(key);
    }
    PressKey(XK_Return);
    (void)loop.RunUntil([this] { return std::filesystem::exists(chooserDir.Path("pid")); }, kPatience);
    int pid = 0;
    std::ifstream(chooserDir.Path("pid")) >> pid;
    return pid;
  }
  void Release() const { std::ofstream(chooserDir.Path("release")) << "go"; }
  // The next chooser answers `path` once released (zenity's answer: the path and a newline), or is
  // cancelled when `path` is empty.
  void NextChooserAnswers(const std::string& path) const {
    for (const char* left : {"pid", "release", "answer"}) {
      std::filesystem::remove(chooserDir.Path(left));
    }
    if (!path.empty()) {
      std::ofstream(chooserDir.Path("answer")) << path << "\n";
    }
  }
  double LastCutoffEdit() const {
    for (auto it = handler.edits.rbegin(); it != handler.edits.rend(); ++it) {
      if (it->first == kCutoffId) {
        return it->second;
      }
    }
    return -1.0;
  }
  bool Answered() const { return std::filesystem::exists(chooserDir.Path("answered")); }

  int CutoffGestures() const {
    return static_cast<int>(std::count(handler.begins.begin(), handler.begins.end(), kCutoffId));
  }
  int CutoffGestureEnds() const {
    return static_cast<int>(std::count(handler.ends.begin(), handler.ends.end(), kCutoffId));
  }

  static bool Gone(int pid) { return kill(pid, 0) == -1 && errno == ESRCH; }
  // The chooser's end reaches the editor a moment after the process has gone: it stops watching the
  // chooser then, and the host's loop holds what it held before the chooser (the editor asleep).
  bool ChooserEnded(int pid) const {
    return Gone(pid) && loop.descriptors.size() == descriptorsWithoutChooser &&
           loop.timers.size() == timersWithoutChooser;
  }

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
    EXPECT_TRUE(loop.RunUntil([this] { return EditorShown(); }, kPatience))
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
  HostLoop loop;
  IPlugView* view = nullptr;
  // What the editor watched in the host's loop before the chooser opened.
  std::size_t descriptorsWithoutChooser = 0;
  std::size_t timersWithoutChooser = 0;
};

TEST_F(EditorPrompts, TheHostsLoopTurnsWhileTheChooserIsOpenAndTheEditorTakesNoInputMeanwhile) {
  HostTimer timer(loop);
  ASSERT_EQ(loop.registerTimer(&timer, 10), kResultOk);
  const int pid = OpenChooser();
  ASSERT_GT(pid, 0) << "the chooser ran";
  const int ticksAtOpen = timer.ticks;
  EXPECT_TRUE(loop.RunUntil([&] { return timer.ticks >= ticksAtOpen + 5; }, kPatience))
      << "the host's own timer fires while the chooser is open";
  EXPECT_EQ(kill(pid, 0), 0) << "with the chooser still open";
  EXPECT_FALSE(Answered());
  EXPECT_EQ(timer.nestedTicks, 0) << "no handler of the host's loop waits inside the plug-in";

  // An upward drag on the CUTOFF knob reaches nothing while the chooser is open ...
  Drag(124, 160, 124, 100);
  EXPECT_EQ(CutoffGestures(), 0);
  EXPECT_TRUE(handler.edits.empty());

  // ... and the editor takes input again once it is closed.
  Release();
  EXPECT_TRUE(loop.RunUntil([&] { return ChooserEnded(pid); }, kPatience))
      << "the chooser's end reaches the plug-in";
  Drag(124, 160, 124, 100);
  EXPECT_TRUE(loop.RunUntil([this] { return CutoffGestureEnds() == 1; }, kPatience)) << "the drag ends";
  EXPECT_EQ(CutoffGestures(), 1);
  loop.unregisterTimer(&timer);
}

// Every way a chooser ends reaches the editor, and the host's loop (which walks its tables as they are and
// fails the test when the editor changes them from inside its calls) is left whole: Save and Load, each
// cancelled and answered with a file. The editor takes input after each; a loaded preset is applied.
TEST_F(EditorPrompts, SaveAndLoadAnsweredOrCancelledReachTheEditor) {
  const std::string file = chooserDir.Path("chosen.trpreset");
  const std::initializer_list<KeySym> save{XK_End, XK_Up};
  const std::initializer_list<KeySym> load{XK_End};
  const struct {
    const char* what;
    std::initializer_list<KeySym> choose;
    bool answered;
  } steps[] = {{"Save, cancelled", save, false},
               {"Save, a file chosen", save, true},
               {"Load, cancelled", load, false},
               {"Load, a file chosen", load, true}};
  double saved = -1.0;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    NextChooserAnswers(step.answered ? file : "");
    const int pid = OpenChooser(step.choose);
    ASSERT_GT(pid, 0) << "the chooser ran";
    const std::size_t editsBefore = handler.edits.size();
    Release();
    EXPECT_TRUE(loop.RunUntil([&] { return ChooserEnded(pid); }, kPatience))
        << "the chooser's end reaches the plug-in";
    if (step.choose.size() == save.size()) {
      EXPECT_EQ(std::filesystem::exists(file), step.answered) << "the preset file is written when chosen";
      saved = LastCutoffEdit();
    } else if (step.answered) {
      EXPECT_GT(handler.edits.size(), editsBefore) << "the loaded preset's values reach the host";
      EXPECT_EQ(LastCutoffEdit(), saved) << "CUTOFF is back at its saved value";
    } else {
      EXPECT_EQ(handler.edits.size(), editsBefore) << "a cancelled load changes nothing";
    }
    // Each drag raises CUTOFF: the load has a value to bring back.
    const int endsBefore = CutoffGestureEnds();
    Drag(124, 160, 124, 130);
    EXPECT_TRUE(loop.RunUntil([&] { return CutoffGestureEnds() == endsBefore + 1; }, kPatience))
        << "the editor takes input again";
    EXPECT_TRUE(loop.RunUntil([this] { return loop.timers.size() == timersWithoutChooser; }, kPatience))
        << "the editor sleeps again";
  }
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
  EXPECT_TRUE(loop.RunUntil([&] { return ChooserEnded(pid); }, kPatience))
      << "hiding the host's window ends the chooser";
  EXPECT_FALSE(Answered());

  ShowHostWindow();
  Drag(124, 160, 124, 100);
  EXPECT_TRUE(loop.RunUntil([this] { return CutoffGestureEnds() == 1; }, kPatience)) << "the drag ends";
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
  EXPECT_TRUE(loop.descriptors.empty()) << "every handler of the plug-in's is unregistered";
  EXPECT_TRUE(loop.timers.empty());
  // The host's loop goes on turning; nothing of the old editor is called. The chooser's helper ends it a
  // moment after the removal, on its own.
  EXPECT_TRUE(loop.RunUntil([pid] { return Gone(pid); }, kPatience)) << "the chooser process is ended";
  EXPECT_FALSE(Answered());
  Serve(200ms);
}

// A host that hides its window (most hosts' close button for a plug-in window) or removes the view while
// the chooser is open starts no other prompt for a while, maybe never: the runner that served the chooser
// is no zombie child of the host once the chooser's end has had its grace time.
TEST_F(EditorPrompts, HidingTheHostsWindowOrRemovingTheViewLeavesNoRunnerBehind) {
  const auto runnerOf = [](int chooser) {
    std::ifstream stat("/proc/" + std::to_string(chooser) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream fields(line.substr(line.rfind(')') + 1));
    std::string state;
    int parentId = 0;
    fields >> state >> parentId;
    return parentId;
  };
  const auto leftBehind = [](int runner) {
    return std::filesystem::exists("/proc/" + std::to_string(runner));
  };
  for (const bool removeView : {false, true}) {
    const char* how = removeView ? "the view removed" : "the host's window hidden";
    std::filesystem::remove(chooserDir.Path("pid"));
    const int pid = OpenChooser();
    ASSERT_GT(pid, 0) << how << ": the chooser ran";
    const int runner = runnerOf(pid);
    ASSERT_GT(runner, 1) << how;
    const auto deadline = std::chrono::steady_clock::now() + 1s;
    if (removeView) {
      EXPECT_EQ(view->removed(), kResultOk);
      view->setFrame(nullptr);
      EXPECT_EQ(view->release(), 0u);
      view = nullptr;
      // Nothing of the plug-in's runs any more: the runner must be gone by now or go by itself.
      while (leftBehind(runner) && std::chrono::steady_clock::now() < deadline) {
        usleep(10'000);
      }
    } else {
      HideHostWindow(kWithdrawn);
      (void)loop.RunUntil([&] { return !leftBehind(runner) || std::chrono::steady_clock::now() > deadline; },
                          kPatience);
    }
    EXPECT_TRUE(Gone(pid)) << how;
    EXPECT_FALSE(leftBehind(runner)) << how << ": the runner " << runner << " is still a child of the host";
    if (!removeView) {
      ShowHostWindow();
    }
  }
}

} // namespace
