// An idle editor sleeps: with nothing dirty and nothing animating no frame runs, and everything that can
// change what it shows still reaches the screen on the next frame.
#include "pixel_probe.h"
#include "test_support.h"

#include "framework/graphics/editor_window.h"
#include "framework/platform/headless.h"

#include <gtest/gtest.h>

namespace gfxtest {
namespace {

using namespace std::chrono_literals;

// Counts the frames that ran (every frame asks every control once) and paints what the plug-in's
// parameter holds now, the way controls that follow the plug-in without a bound value do.
class FollowingControl : public IControl {
public:
  using TimePoint = std::chrono::steady_clock::time_point;
  FollowingControl(const IRECT& r, Plugin& plugin, int paramIdx)
      : IControl(r), mPlugin(plugin), mParamIdx(paramIdx) {}
  bool NeedsRedraw() override {
    ++framesAsked;
    return IControl::NeedsRedraw() || Shown() != painted || GetUI()->Now() >= deadline;
  }
  TimePoint RedrawDeadline() const override { return deadline; }
  void Paint(IGraphics&) override {
    painted = Shown();
    ++paints;
    if (GetUI()->Now() >= deadline) {
      deadline = TimePoint::max(); // a readout that timed out: gone
    }
  }
  double Shown() const { return mPlugin.GetParam(mParamIdx)->GetNormalized(); }

  int framesAsked = 0;
  int paints = 0;
  double painted = -1.0;
  TimePoint deadline = TimePoint::max();

private:
  Plugin& mPlugin;
  int mParamIdx;
};

// The open popup menu as the automation driver finds it, in the registry of top-level windows.
platform::MenuWindow* OpenMenu() {
  for (platform::TopLevel* t : platform::WindowRegistry::Instance().List()) {
    if (t->Kind() == platform::WindowKind::PopupMenu) {
      return dynamic_cast<platform::MenuWindow*>(t);
    }
  }
  return nullptr;
}

struct IdleEditor {
  platform::HeadlessSystem sys;
  LoggingPlugin plugin;
  IGraphics g{&plugin, 60, 40};
  FollowingControl* control =
      static_cast<FollowingControl*>(g.AttachControl(new FollowingControl(IRECT{0, 0, 60, 40}, plugin, 2)));
  std::unique_ptr<EditorWindow> editor = EditorWindow::Open(g, sys, {});
  IPopupMenu menu{"", {"One", "Two"}};

  IdleEditor() {
    editor->Show();
    sys.Loop().AdvanceBy(100ms); // the first frame, then nothing moves
  }
};

TEST(EditorIdle, NoFramesRunWhileNothingIsDirtyOrAnimating) {
  IdleEditor e;
  ASSERT_EQ(e.control->paints, 1);
  const int asked = e.control->framesAsked;
  EXPECT_FALSE(e.editor->FramesRunning());
  e.sys.Loop().AdvanceBy(10s);
  EXPECT_EQ(e.control->framesAsked, asked) << "an idle editor must not run frames";
  EXPECT_EQ(e.control->paints, 1);
}

TEST(EditorIdle, EveryWayToChangeTheEditorWakesItForTheNextFrame) {
  struct Case {
    const char* what;
    std::function<void(IdleEditor&)> change;
    bool changesPixels = true;
    std::function<void(IdleEditor&)> before = nullptr; // runs before the editor falls asleep
  };
  const auto openMenu = [](IdleEditor& e) { e.g.CreatePopupMenu(*e.control, e.menu, IRECT{5, 5, 5, 5}); };
  const Case cases[] = {
      {"a control marked dirty", [](IdleEditor& e) { e.control->SetDirty(false); }},
      {"a value from the host that only NeedsRedraw notices",
       [](IdleEditor& e) {
         e.plugin.GetParam(2)->SetNormalized(0.9);
         e.g.PushParamToControls(2, 0.9);
       }},
      {"input injected by the driver", [](IdleEditor& e) { e.g.InjectMouse(EMouseAction::Move, 5, 5, {}); },
       false},
      {"an expose of the window",
       [](IdleEditor& e) {
         platform::Event expose;
         expose.type = platform::EventType::Expose;
         e.editor->GetWindow().Send(expose);
       }},
      {"a resize", [](IdleEditor& e) { e.g.Resize(70, 40, 1.f); }},
      // Menus and fields opened or closed by something other than this window's own input: the main
      // window's menu bar opens its menus here, and the automation driver closes them.
      {"a menu opened from another window's press", openMenu},
      {"a menu the driver cancels", [](IdleEditor&) { OpenMenu()->Cancel(); }, true, openMenu},
      {"a menu item the driver chooses",
       [](IdleEditor&) {
         std::string detail;
         EXPECT_TRUE(OpenMenu()->ChooseItem("Two", detail)) << detail;
       },
       true, openMenu},
      {"a text field opened from elsewhere",
       [](IdleEditor& e) {
         e.g.CreateTextEntry(*e.control, IText(), IRECT{0, 0, 60, 20}, "1", 0);
       }},
  };
  for (const Case& c : cases) {
    IdleEditor e;
    if (c.before) {
      c.before(e);
    }
    e.sys.Loop().AdvanceBy(5s);
    const int presented = e.editor->PresentedFrames();
    const int asked = e.control->framesAsked;
    c.change(e);
    e.sys.Loop().AdvanceBy(17ms);
    EXPECT_EQ(e.control->framesAsked, asked + 1) << c.what << ": a frame runs";
    EXPECT_EQ(e.editor->PresentedFrames(), presented + (c.changesPixels ? 1 : 0)) << c.what;
    e.sys.Loop().AdvanceBy(1s);
    EXPECT_FALSE(e.editor->FramesRunning()) << c.what << ": asleep again once nothing moves";
  }
  IdleEditor e;
  e.sys.Loop().AdvanceBy(1s);
  e.plugin.GetParam(2)->SetNormalized(0.25);
  e.g.PushParamToControls(2, 0.25);
  e.sys.Loop().AdvanceBy(17ms);
  EXPECT_DOUBLE_EQ(e.control->painted, 0.25) << "the host's value is on screen after one frame";
}

// A host plays its automation back with the transport stopped: the same value again and again, about 50
// times a second. Nothing it shows changes, so nothing wakes; the next value that differs does.
TEST(EditorIdle, AValuePushedAgainUnchangedRunsNoFrame) {
  IdleEditor e;
  e.plugin.GetParam(2)->SetNormalized(0.9);
  e.g.PushParamToControls(2, 0.9);
  e.sys.Loop().AdvanceBy(1s);
  const int asked = e.control->framesAsked;
  for (int push = 0; push < 50; ++push) {
    e.g.PushParamToControls(2, 0.9);
    e.sys.Loop().AdvanceBy(20ms);
  }
  EXPECT_EQ(e.control->framesAsked, asked) << "frames run for values already shown";
  EXPECT_FALSE(e.editor->FramesRunning());
  e.plugin.GetParam(2)->SetNormalized(0.4);
  e.g.PushParamToControls(2, 0.4);
  e.sys.Loop().AdvanceBy(17ms);
  EXPECT_EQ(e.control->framesAsked, asked + 1);
  EXPECT_DOUBLE_EQ(e.control->painted, 0.4);
}

TEST(EditorIdle, ASleepingEditorWakesAtAControlsRedrawDeadlineOnly) {
  IdleEditor e;
  e.control->deadline = e.sys.Loop().Now() + 1200ms; // shows something that times out on its own
  e.control->SetDirty(false);
  e.sys.Loop().AdvanceBy(100ms);
  const int asked = e.control->framesAsked;
  const int paints = e.control->paints;
  e.sys.Loop().AdvanceBy(1000ms);
  EXPECT_EQ(e.control->framesAsked, asked) << "asleep before the deadline";
  e.sys.Loop().AdvanceBy(200ms);
  EXPECT_EQ(e.control->paints, paints + 1) << "painted once the deadline passed";
  EXPECT_EQ(e.control->deadline, FollowingControl::TimePoint::max());
  e.sys.Loop().AdvanceBy(1s);
  EXPECT_FALSE(e.editor->FramesRunning());
  EXPECT_LE(e.control->framesAsked, asked + 3) << "one wake-up at the deadline, one frame after it";
}

} // namespace
} // namespace gfxtest
