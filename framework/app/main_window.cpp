#include "framework/app/main_window.h"

#include "framework/app/menu_bar.h"
#include "framework/platform/key_codes.h"

#include <utility>

namespace iplug {

using namespace igraphics;

namespace {

// Menu actions run from the frame's posted queue, after the popup's own event has finished.
enum Action : std::intptr_t { kPreferences = 1, kQuit, kAbout };

IPopupMenu FileMenu() {
  IPopupMenu menu("File");
  menu.AddItem("Preferences...", IPopupMenu::Item::kNoFlags, kPreferences);
  menu.AddSeparator();
  menu.AddItem("Quit", IPopupMenu::Item::kNoFlags, kQuit);
  return menu;
}

IPopupMenu HelpMenu() {
  IPopupMenu menu("Help");
  menu.AddItem("About", IPopupMenu::Item::kNoFlags, kAbout);
  return menu;
}

// The menus live as long as the process: a popup refers to its menu until it closes.
IPopupMenu& MenuFor(const std::string& title) {
  static IPopupMenu file = FileMenu();
  static IPopupMenu help = HelpMenu();
  return title == "Help" ? help : file;
}

} // namespace

MainWindow::MainWindow(platform::WindowSystem& system, Plugin& plug, std::string title, Actions actions)
    : mSystem(system), mPlug(plug), mTitle(std::move(title)), mActions(std::move(actions)) {}

std::unique_ptr<MainWindow> MainWindow::Open(platform::WindowSystem& system, Plugin& plug, std::string title,
                                             Actions actions) {
  std::unique_ptr<MainWindow> window(new MainWindow(system, plug, std::move(title), std::move(actions)));
  if (!window->Build()) {
    return nullptr;
  }
  return window;
}

bool MainWindow::Build() {
  mEditorGraphics.reset(mPlug.MakeEditorGraphics());
  if (mEditorGraphics) {
    mPlug.LayoutEditor(*mEditorGraphics);
  } else {
    mEditorGraphics = std::make_unique<IGraphics>(&mPlug, mPlug.GetEditorWidth(), mPlug.GetEditorHeight());
  }
  mEditorGraphics->SetStandalone(true);
  const int width = mEditorGraphics->Width();
  const int height = mEditorGraphics->Height();

  platform::WindowOptions frameOptions;
  frameOptions.width = width;
  frameOptions.height = height + kMenuBarHeight;
  frameOptions.kind = platform::WindowKind::Main;
  frameOptions.title = mTitle;
  mFrame = mSystem.CreateWindow(frameOptions);
  if (!mFrame || !mFrame->Realize()) {
    return false;
  }
  mFrame->SetHandler([this](const platform::Event& e) {
    if (e.type == platform::EventType::Close) {
      mActions.quit();
      return true;
    }
    if (e.type == platform::EventType::User) {
      const auto run = [](const std::function<void()>& action) {
        if (action) {
          action();
        }
      };
      run(e.user == kPreferences ? mActions.preferences : e.user == kAbout ? mActions.about : mActions.quit);
      return true;
    }
    return HandleShortcut(e) || PassKeyToEditor(e);
  });

  mBarGraphics = std::make_unique<IGraphics>(nullptr, width, kMenuBarHeight);
  mMenuBar = new IMenuBarControl(
      IRECT{0.f, 0.f, static_cast<float>(width), static_cast<float>(kMenuBarHeight)}, {"File", "Help"},
      [this](const std::string& title, float x) { OpenMenu(title.c_str(), x); });
  mMenuBar->SetMenuChoiceHandler([this](IPopupMenu* menu) {
    if (menu != nullptr && menu->GetChosenItem() != nullptr) {
      platform::Event e;
      e.type = platform::EventType::User;
      e.user = menu->GetChosenItem()->GetTag();
      mFrame->Post(e);
    }
  });
  mBarGraphics->AttachControl(mMenuBar);

  EditorWindow::Options barOptions;
  barOptions.parent = mFrame->NativeHandle();
  barOptions.kind = platform::WindowKind::Main;
  barOptions.title = mTitle;
  barOptions.onClose = mActions.quit;
  mBar = EditorWindow::Open(*mBarGraphics, mSystem, barOptions);

  EditorWindow::Options editorOptions;
  editorOptions.parent = mFrame->NativeHandle();
  editorOptions.title = mTitle;
  editorOptions.onClose = mActions.quit; // the automation driver's quit closes the editor's host window
  editorOptions.onResize = [this](int w, int h) { FollowEditorSize(w, h); };
  mEditor = EditorWindow::Open(*mEditorGraphics, mSystem, editorOptions);
  if (!mBar || !mEditor) {
    return false;
  }
  mEditor->GetWindow().SetPosition(0, kMenuBarHeight);
  const auto shortcuts = [this](platform::Window&, const platform::Event& e) { return HandleShortcut(e); };
  mBar->GetWindow().AddFilter([this](platform::Window&, const platform::Event& e) {
    return HandleShortcut(e) || PassKeyToEditor(e);
  });
  mEditor->GetWindow().AddFilter(shortcuts);
  // Quitting is not kept waiting by an open prompt (a file chooser): it goes as the close button does,
  // and the prompt ends with the windows.
  const auto quitKey = [this](platform::Window&, const platform::Event& e) {
    return IsQuitKey(e) && HandleShortcut(e);
  };
  for (platform::Window* w : {mFrame.get(), &mBar->GetWindow(), &mEditor->GetWindow()}) {
    w->AddFilter(quitKey, true);
  }

  mBar->Show();
  mEditor->Show();
  mFrame->Show();
  mPlug.AttachEditor(*mEditorGraphics, *mEditorGraphics);
  mAttached = true;
  return true;
}

MainWindow::~MainWindow() {
  if (mAttached) {
    mPlug.DetachEditor();
  }
  mEditor.reset();
  mEditorGraphics.reset();
  mBar.reset();
  mBarGraphics.reset();
  mFrame.reset();
}

bool MainWindow::IsQuitKey(const platform::Event& e) {
  return e.type == platform::EventType::KeyDown && e.mods.ctrl && !e.mods.alt && e.vk == 'Q';
}

bool MainWindow::HandleShortcut(const platform::Event& e) {
  if (e.type != platform::EventType::KeyDown || !e.mods.ctrl || e.mods.alt) {
    return false;
  }
  platform::Event action;
  action.type = platform::EventType::User;
  if (e.vk == platform::vk::kComma) {
    action.user = kPreferences;
  } else if (e.vk == 'Q') {
    action.user = kQuit;
  } else {
    return false;
  }
  mFrame->Post(action);
  return true;
}

bool MainWindow::PassKeyToEditor(const platform::Event& e) {
  // The display sends a key to the window under the pointer when that lies inside the focused window,
  // else to the focused window itself: the frame or the bar gets the keys whenever the pointer is not
  // over the editor. The editor holds everything that takes keys (its menus, its text field, its
  // controls), so it gets them wherever the pointer is.
  if (e.type != platform::EventType::KeyDown && e.type != platform::EventType::KeyUp &&
      e.type != platform::EventType::Char) {
    return false;
  }
  return mEditor != nullptr && mEditor->GetWindow().Send(e);
}

void MainWindow::OpenMenu(const char* title, float x) {
  mEditorGraphics->CreatePopupMenu(*mMenuBar, MenuFor(title), IRECT{x, 0.f, x, 0.f});
}

void MainWindow::FollowEditorSize(int width, int height) {
  mFrame->SetSize(width, height + kMenuBarHeight);
  mBarGraphics->Resize(width, kMenuBarHeight);
  mMenuBar->SetTargetAndDrawRECTs(
      IRECT{0.f, 0.f, static_cast<float>(width), static_cast<float>(kMenuBarHeight)});
}

void MainWindow::Raise() {
  mFrame->Raise();
}

void MainWindow::ShowAudioStopped(const std::string& why) {
  mFrame->SetTitle(why.empty() ? mTitle : mTitle + " (audio stopped: " + why + ")");
}

void MainWindow::ShowNoAudio(const std::string& why) {
  mFrame->SetTitle(why.empty() ? mTitle : mTitle + " (no audio: " + why + ")");
}

} // namespace iplug
