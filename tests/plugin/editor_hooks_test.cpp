/*
 * Tests the plug-in's editor side with its hooks replaced by recorders: SetUp installs hooks that
 * record the requested graphics sizes, count layout builds, per-parameter view updates and driver
 * starts, and count driver deletions through the driver's deleter, and TearDown clears them. Each
 * test drives the plug-in through editor gestures, the framework's opening sequence in Open,
 * DetachEditor, idle ticks or state restores, then checks the counters, a fake view and a counting
 * host. The graphics handed out is the address of an int member; the hooks here only pass it
 * along.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/tarragon.h"

namespace mwui {
// An empty type, so the driver hook has something to create and delete.
class Driver {};
} // namespace mwui

namespace {

// Records which parameter ids were pushed to controls and each resize request, and reports a
// screen scale of 2.
struct FakeView : iplug::IEditorView {
  std::vector<int> pushed;
  std::vector<std::pair<int, int>> resizes;
  void ApplyParamValueToControls(int paramIdx, double) override { pushed.push_back(paramIdx); }
  void ResizeEditor(int width, int height) override { resizes.emplace_back(width, height); }
  float GetScreenScale() const override { return 2.0F; }
};

// Counts each kind of host edit call and each idle-tick request.
struct CountingHost : iplug::IHost {
  int begins = 0, performs = 0, ends = 0;
  void BeginEdit(int) override { ++begins; }
  void PerformEdit(int, double) override { ++performs; }
  void EndEdit(int) override { ++ends; }
  void LatencyChanged(int) override {}
  void IdleRequested() override { ++tickRequests; }
  int tickRequests = 0;
};

// Records what the editor and driver hooks were asked to do.
class EditorHooks : public ::testing::Test {
protected:
  void SetUp() override {
    TarragonEditorHooks hooks;
    // Records the size asked for and returns the same graphics pointer on every call.
    hooks.makeGraphics = [this](Tarragon&, int width, int height) {
      made.emplace_back(width, height);
      return Graphics();
    };
    hooks.buildLayout = [this](iplug::igraphics::IGraphics&, Tarragon&) { ++layouts; };
    hooks.updateForParam = [this](iplug::igraphics::IGraphics&, Tarragon&, int) { ++viewUpdates; };
    hooks.startDriver = [this](Tarragon&) -> std::shared_ptr<mwui::Driver> {
      ++driverStarts;
      // The deleter counts deletions, so a test sees when the plug-in drops its driver.
      return std::shared_ptr<mwui::Driver>(new mwui::Driver, [this](mwui::Driver* d) {
        ++driverDeletes;
        delete d;
      });
    };
    SetTarragonEditorHooks(std::move(hooks));
  }
  // Clears the hooks so no later test or plug-in calls into this fixture once it is gone.
  void TearDown() override { SetTarragonEditorHooks({}); }

  iplug::igraphics::IGraphics* Graphics() {
    // Only its address is passed around; none of the hooks above reads through it.
    return reinterpret_cast<iplug::igraphics::IGraphics*>(&graphicsStandIn);
  }

  // The framework's editor opening: graphics, layout, window, then the opened hook.
  void Open(Tarragon& plugin) {
    iplug::igraphics::IGraphics* g = plugin.MakeEditorGraphics();
    ASSERT_NE(g, nullptr);
    plugin.LayoutEditor(*g);
    plugin.AttachEditor(*g, view);
  }

  int graphicsStandIn = 0;
  FakeView view;
  std::vector<std::pair<int, int>> made;
  int layouts = 0;
  int viewUpdates = 0;
  int driverStarts = 0;
  int driverDeletes = 0;
};

TEST_F(EditorHooks, GesturesAreCountedBeforeTheHostHearsOfThem) {
  Tarragon plugin{iplug::InstanceInfo{}};
  CountingHost host;
  plugin.SetHost(&host);
  const iplug::IParam& cutoff = *plugin.GetParam(fe::kParamCutoff);

  plugin.BeginEditFromEditor(fe::kParamCutoff);
  for (const double n : {0.2, 0.4, 0.6}) {
    plugin.SendValueFromEditor(fe::kParamCutoff, n);
  }
  plugin.EndEditFromEditor(fe::kParamCutoff);

  // The log counts the three editor entry points; it must already match before any of them is
  // compared with the host.
  const iplug::GestureLog& log = plugin.gestureLog;
  EXPECT_EQ(log.begins, 1);
  EXPECT_EQ(log.sends, 3);
  EXPECT_EQ(log.ends, 1);
  EXPECT_EQ(log.lastBeginParam, fe::kParamCutoff);
  EXPECT_EQ(log.lastSentParam, fe::kParamCutoff);
  EXPECT_EQ(log.lastSentValue, 0.6);
  // The cached value is the plain value for the last normalized send, 0.6.
  EXPECT_EQ(plugin.CachedValue(fe::kParamCutoff), cutoff.FromNormalized(0.6));
  EXPECT_EQ(host.begins, 1);
  EXPECT_EQ(host.performs, 3);
  EXPECT_EQ(host.ends, 1);

  // The framework-only steps reach the host without being counted.
  plugin.BeginInformHostOfParamChangeFromUI(fe::kParamPeak);
  plugin.SendParameterValueFromUI(fe::kParamPeak, 0.5);
  plugin.EndInformHostOfParamChangeFromUI(fe::kParamPeak);
  // The framework-only calls leave the log at 1 + 3 + 1 = 5 while the host reaches 5 + 3 = 8.
  EXPECT_EQ(log.begins + log.sends + log.ends, 5);
  EXPECT_EQ(host.begins + host.performs + host.ends, 8);
}

TEST_F(EditorHooks, FlavorViewFollowsEditsExceptPerformAndClosedEditor) {
  Tarragon plugin{iplug::InstanceInfo{}};
  iplug::IByteChunk state;
  ASSERT_TRUE(plugin.WriteStateChunk(state));
  // Reading state with no editor open must trigger no view update.
  ASSERT_EQ(plugin.ReadStateChunk(state, 0), 340);
  EXPECT_EQ(viewUpdates, 0);

  Open(plugin);
  // Opening pushes every parameter to the controls once.
  EXPECT_EQ(view.pushed.size(), static_cast<std::size_t>(fe::kParamCount));
  plugin.SendValueFromEditor(fe::kParamPerfX, 0.7);
  // A performance control's edit updates its cached value but not the view.
  EXPECT_EQ(viewUpdates, 0);
  EXPECT_EQ(plugin.CachedValue(fe::kParamPerfX), 0.7);
  plugin.SendValueFromEditor(fe::kParamFlavor, 0.3);
  EXPECT_EQ(viewUpdates, 1);
  ASSERT_EQ(plugin.ReadStateChunk(state, 0), 340);
  // The flavor edit gave one update and the restore with the editor open adds 33.
  EXPECT_EQ(viewUpdates, 1 + 33);
}

TEST_F(EditorHooks, OpenAndCloseStartTheDriverOnceAndResetThePerformControls) {
  Tarragon plugin{iplug::InstanceInfo{}};
  int resets = 0;
  plugin.performResetCallback = [&resets] { ++resets; };
  Open(plugin);
  // The expanded layout opens at 869 by 652, with one layout build.
  EXPECT_EQ(made, (std::vector<std::pair<int, int>>{{869, 652}}));
  EXPECT_EQ(layouts, 1);
  EXPECT_TRUE(plugin.HasDriver());
  EXPECT_TRUE(plugin.driverStarted);
  EXPECT_EQ(plugin.EditorScreenScale(), 2.0F);

  // Detaching deletes the driver, runs the reset callback once, clears it, and leaves no UI.
  plugin.DetachEditor();
  EXPECT_EQ(driverDeletes, 1);
  EXPECT_EQ(resets, 1);
  EXPECT_FALSE(plugin.performResetCallback);
  EXPECT_EQ(plugin.GetUI(), nullptr);

  plugin.expandedLayout = false;
  Open(plugin);
  // The compact layout is 460 wide at the same height.
  EXPECT_EQ(made.back(), std::make_pair(460, 652));
  EXPECT_EQ(driverStarts, 2); // the starter decides whether a script still wants one
  plugin.DetachEditor();
  // The callback was cleared at the first detach, so the second one runs nothing.
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(driverDeletes, 2);
}

TEST_F(EditorHooks, IdleTickResizesAndRebuildsOnlyAnOpenEditor) {
  Tarragon plugin{iplug::InstanceInfo{}};
  plugin.expandedLayout = false;
  plugin.resizePending = true;
  plugin.OnIdleTick();
  // With no editor open the pending resize is dropped and nothing is rebuilt, but the width still
  // follows the layout.
  EXPECT_FALSE(plugin.resizePending);
  EXPECT_EQ(layouts, 0);
  EXPECT_EQ(plugin.GetEditorWidth(), 460);

  Open(plugin);
  plugin.expandedLayout = true;
  plugin.resizePending = true;
  plugin.OnIdleTick();
  EXPECT_EQ(view.resizes, (std::vector<std::pair<int, int>>{{869, 652}}));
  // With an editor open the tick resizes the view to the expanded size and rebuilds the layout
  // once more.
  EXPECT_EQ(layouts, 2);
  plugin.OnIdleTick();
  // Nothing pending, so the next tick does nothing.
  EXPECT_EQ(layouts, 2);
}

TEST_F(EditorHooks, AResizeRequestAsksTheHostForTheIdleTickThatDoesIt) {
  Tarragon plugin{iplug::InstanceInfo{}};
  CountingHost host;
  plugin.SetHost(&host);
  Open(plugin);
  plugin.expandedLayout = false;
  plugin.RequestResize();
  EXPECT_TRUE(plugin.resizePending);
  // The request asks the host for exactly one tick, and that tick does the resize.
  EXPECT_EQ(host.tickRequests, 1);
  plugin.OnIdleTick();
  EXPECT_EQ(view.resizes, (std::vector<std::pair<int, int>>{{460, 652}}));
  plugin.DetachEditor();
  // The host is a local destroyed before the plug-in, so the plug-in must not keep its pointer.
  plugin.SetHost(nullptr);
}

TEST_F(EditorHooks, StateRestoreMarksRestoringWhileValuesReachTheControls) {
  Tarragon plugin{iplug::InstanceInfo{}};
  struct RestoringView : FakeView {
    Tarragon* plugin = nullptr;
    int pushedWhileRestoring = 0;
    // Counts only the pushes made while the plug-in reports that it is restoring.
    void ApplyParamValueToControls(int, double) override {
      pushedWhileRestoring += plugin->restoring ? 1 : 0;
    }
  } restoringView;
  restoringView.plugin = &plugin;
  plugin.AttachEditor(*Graphics(), restoringView);
  // Discards the pushes made when attaching.
  restoringView.pushedWhileRestoring = 0;
  ASSERT_TRUE(plugin.RestorePreset(3));
  // Every parameter reaches the controls during the restore, each with restoring set.
  EXPECT_EQ(restoringView.pushedWhileRestoring, fe::kParamCount);
  EXPECT_FALSE(plugin.restoring);
  plugin.DetachEditor();
}

} // namespace
