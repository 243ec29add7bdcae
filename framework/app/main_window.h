#pragma once

// The standalone program's main window: a menu bar (File: Preferences, Quit; Help: About) above the
// plug-in's editor. The menus are the graphics layer's popup menus, opened over the editor just below
// the bar; Ctrl+comma opens the Preferences and Ctrl+Q quits from anywhere in the window. Every other key
// that reaches the window goes to the editor, wherever the pointer is. The editor is
// whatever the plug-in's editor factory makes, or an empty area of the editor's size when it makes none.
// The editor's resizes carry the window along. UI thread only.

#include <functional>
#include <memory>
#include <string>

#include "framework/core/iplugbase.h"
#include "framework/graphics/editor_window.h"
#include "framework/graphics/igraphics.h"
#include "framework/platform/window_system.h"

namespace iplug {

namespace igraphics {
class IMenuBarControl;
}

class MainWindow {
public:
  struct Actions {
    std::function<void()> preferences;
    std::function<void()> about;
    std::function<void()> quit;
  };

  static constexpr int kMenuBarHeight = 24;

  // Builds and shows the window, titled `title`, with the plug-in's editor attached below the bar; null
  // when a window cannot be made. UI thread.
  [[nodiscard]] static std::unique_ptr<MainWindow> Open(platform::WindowSystem& system, Plugin& plug,
                                                        std::string title, Actions actions);
  // Detaches the editor from the plug-in, then closes the windows. UI thread.
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Brings the window to the front. UI thread.
  void Raise();
  // Says in the title that audio stopped and why ("<title> (audio stopped: <why>)"); an empty text
  // gives the plain title back. UI thread.
  void ShowAudioStopped(const std::string& why);
  // Says in the title that the program runs without audio and why ("<title> (no audio: <why>)"); an
  // empty text gives the plain title back. UI thread.
  void ShowNoAudio(const std::string& why);
  // The editor's graphics (the plug-in's, or the empty stand-in). UI thread.
  [[nodiscard]] igraphics::IGraphics& EditorGraphics() const { return *mEditorGraphics; }
  [[nodiscard]] platform::Window& TopWindow() const { return *mFrame; }

  // Opens the menu of that title ("File" or "Help") below the bar. UI thread.
  void OpenMenu(const char* title, float x);

private:
  MainWindow(platform::WindowSystem& system, Plugin& plug, std::string title, Actions actions);
  bool Build();
  bool HandleShortcut(const platform::Event& e);
  bool PassKeyToEditor(const platform::Event& e);
  static bool IsQuitKey(const platform::Event& e);
  void FollowEditorSize(int width, int height);

  platform::WindowSystem& mSystem;
  Plugin& mPlug;
  std::string mTitle;
  Actions mActions;
  std::unique_ptr<platform::Window> mFrame;
  std::unique_ptr<igraphics::IGraphics> mBarGraphics;
  std::unique_ptr<igraphics::EditorWindow> mBar;
  std::unique_ptr<igraphics::IGraphics> mEditorGraphics;
  std::unique_ptr<igraphics::EditorWindow> mEditor;
  igraphics::IMenuBarControl* mMenuBar = nullptr;
  bool mAttached = false;
};

} // namespace iplug
