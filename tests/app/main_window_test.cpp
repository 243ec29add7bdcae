// The standalone's main window places, raises and titles its windows through the window layer alone.
#include "framework/app/main_window.h"
#include "framework/platform/headless.h"

#include <gtest/gtest.h>

namespace iplug {
namespace {

Config EditorSized() {
  Config c;
  c.plugHasUI = true;
  c.plugWidth = 300;
  c.plugHeight = 200;
  return c;
}

struct Fixture {
  platform::HeadlessSystem system;
  Plugin plug{InstanceInfo{"standalone"}, EditorSized()};
  std::unique_ptr<MainWindow> window = MainWindow::Open(system, plug, "Probe", MainWindow::Actions{});

  // The layer's window that sits inside the frame and shows the editor.
  platform::HeadlessWindow* EditorWindow() const {
    for (platform::HeadlessWindow* w : system.Windows()) {
      if (w->Kind() == platform::WindowKind::Editor) {
        return w;
      }
    }
    return nullptr;
  }
  platform::HeadlessWindow& Frame() const {
    return static_cast<platform::HeadlessWindow&>(window->TopWindow());
  }
};

TEST(MainWindow, TheEditorSitsUnderTheMenuBarInAFrameOfBoth) {
  Fixture f;
  ASSERT_NE(f.window, nullptr);
  const platform::HeadlessWindow* editor = f.EditorWindow();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->X(), 0);
  EXPECT_EQ(editor->Y(), MainWindow::kMenuBarHeight);
  EXPECT_EQ(f.Frame().Width(), 300);
  EXPECT_EQ(f.Frame().Height(), 200 + MainWindow::kMenuBarHeight);
  EXPECT_EQ(f.Frame().Title(), "Probe");
}

TEST(MainWindow, RaiseBringsTheFrameToTheFront) {
  Fixture f;
  ASSERT_NE(f.window, nullptr);
  f.window->Raise();
  EXPECT_EQ(f.Frame().RaiseCount(), 1);
  EXPECT_TRUE(f.Frame().IsVisible());
}

TEST(MainWindow, TheTitleSaysWhyAudioStoppedUntilItRunsAgain) {
  Fixture f;
  ASSERT_NE(f.window, nullptr);
  f.window->ShowAudioStopped("the server went away");
  EXPECT_EQ(f.Frame().Title(), "Probe (audio stopped: the server went away)");
  f.window->ShowAudioStopped("");
  EXPECT_EQ(f.Frame().Title(), "Probe");
}

} // namespace
} // namespace iplug
