// The standalone's main window places, raises and titles its windows through the window layer alone.
#include "framework/app/main_window.h"
#include "framework/graphics/stock_controls.h"
#include "framework/platform/headless.h"
#include "framework/platform/key_codes.h"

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
  // The menu bar's window, inside the frame above the editor.
  platform::HeadlessWindow* BarWindow() const {
    for (platform::HeadlessWindow* w : system.Windows()) {
      if (w->Kind() == platform::WindowKind::Main && w != &Frame()) {
        return w;
      }
    }
    return nullptr;
  }
  // A press on a menu title of the bar, as the display delivers it to the bar's window.
  void PressOnBar(const char* title) const {
    platform::Event press;
    press.type = platform::EventType::MouseDown;
    press.button = platform::MouseButton::Left;
    press.x = std::string(title) == "Help" ? 85.f : 31.f;
    press.y = 12.f;
    BarWindow()->Send(press);
    press.type = platform::EventType::MouseUp;
    BarWindow()->Send(press);
  }
};

platform::Event Key(int vk, const std::string& text = "") {
  platform::Event e;
  e.type = platform::EventType::KeyDown;
  e.vk = vk;
  e.utf8 = text;
  return e;
}

platform::Event Typed(const std::string& text) {
  platform::Event e;
  e.type = platform::EventType::Char;
  e.utf8 = text;
  return e;
}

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

// The display sends a key to the window under the pointer when that lies inside the focused window, else
// to the focused one: with the pointer over the menu bar the bar gets the keys, with the pointer off the
// window the frame does. Either way they reach the editor's open menu and text field.
TEST(MainWindow, KeysReachTheEditorWhereverThePointerIs) {
  struct Target {
    const char* pointer;
    platform::Window& (*window)(const Fixture&);
  };
  const Target targets[] = {
      {"off the window", [](const Fixture& f) -> platform::Window& { return f.Frame(); }},
      {"over the menu bar", [](const Fixture& f) -> platform::Window& { return *f.BarWindow(); }},
  };
  for (const Target& target : targets) {
    Fixture f;
    ASSERT_NE(f.window, nullptr);
    ASSERT_NE(f.BarWindow(), nullptr);
    igraphics::IGraphics& editor = f.window->EditorGraphics();
    platform::Window& window = target.window(f);

    f.PressOnBar("File");
    ASSERT_TRUE(editor.IsPopupMenuOpen());
    window.Send(Key(platform::vk::kEscape));
    EXPECT_FALSE(editor.IsPopupMenuOpen()) << "Escape with the pointer " << target.pointer;

    auto* field = editor.AttachControl(new igraphics::ITextControl(igraphics::IRECT{0, 0, 100, 20}));
    editor.CreateTextEntry(*field, igraphics::IText(), igraphics::IRECT{0, 0, 100, 20}, "", 0);
    window.Send(Key('7', "7"));
    window.Send(Typed("7"));
    EXPECT_EQ(editor.GetTextEntryStatus().text, u"7") << "typing with the pointer " << target.pointer;
    window.Send(Key(platform::vk::kEscape));
    EXPECT_FALSE(editor.GetTextEntryStatus().open)
        << "Escape in the field with the pointer " << target.pointer;
  }
}

// The bar opens its menus on the editor's surface: the menu is on the editor's screen after the next
// frame, without any event of the editor's own window.
TEST(MainWindow, AMenuTitlePressShowsTheMenuOnTheNextFrame) {
  Fixture f;
  ASSERT_NE(f.window, nullptr);
  f.system.Loop().AdvanceBy(std::chrono::milliseconds(500));
  const platform::HeadlessWindow* editor = f.EditorWindow();
  const int presented = editor->PresentCount();
  f.PressOnBar("Help");
  f.system.Loop().AdvanceBy(std::chrono::milliseconds(20));
  EXPECT_GT(editor->PresentCount(), presented);
  // The menu's first item, just below the bar's Help title, is drawn over the editor's black.
  EXPECT_NE(editor->PixelAt(100, 10) & 0xFFFFFF, 0u);
}

} // namespace
} // namespace iplug
