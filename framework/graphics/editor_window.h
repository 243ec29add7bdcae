// Puts an IGraphics into a window of the platform layer: turns the window's events into the graphics'
// input (physical to logical pixels), paints a frame on a timer of the window system's loop and presents
// it, and makes the window follow IGraphics::Resize. UI thread only.
// The frame timer runs only while frames paint something; after a frame that found nothing to paint the
// editor sleeps until IGraphics asks for a frame (something became dirty, a value arrived, input) or until
// the earliest redraw deadline of its controls, so that an idle editor does not wake the loop.
#pragma once

#include "framework/graphics/igraphics.h"
#include "framework/platform/window_system.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace iplug::igraphics {

class EditorWindow {
public:
  struct Options {
    std::uintptr_t parent = 0; // a host's window to embed into, 0 for a top-level window
    platform::WindowKind kind = platform::WindowKind::Editor;
    std::string title;
    // The window this one belongs to (a dialog's main window): a window manager keeps it above that one,
    // and a dialog opens centred over it. Null for none.
    const platform::TopLevel* owner = nullptr;
    // Runs when the window is asked to close (its close button); the owner decides what to do, but must
    // not destroy this EditorWindow inside the call (post it to the loop instead).
    std::function<void()> onClose;
    // Runs after IGraphics::Resize changed the editor's size, with the new size in physical pixels (a
    // host's frame is asked to follow here), once the window followed unless its owner sizes it.
    std::function<void(int, int)> onResize;
    // The window keeps its size when the editor's changes, until the owner fits it (FitWindowToEditor):
    // a host makes room for an embedded editor first, and says when.
    bool ownerSizesWindow = false;
    // Runs with the virtual key code of a key press that neither an open menu or text field nor the
    // control under the pointer used (a dialog's Escape and Return); returns whether it used the key.
    std::function<bool(int vk)> onUnusedKey;
  };

  // Creates and realises the window (hidden) and asks for a first frame; null when the backend fails.
  [[nodiscard]] static std::unique_ptr<EditorWindow> Open(IGraphics& graphics, platform::WindowSystem& system,
                                                          Options options);
  ~EditorWindow();
  EditorWindow(const EditorWindow&) = delete;
  EditorWindow& operator=(const EditorWindow&) = delete;

  void Show();
  void Hide();
  // Paints what is dirty and presents it now (the frame timer does the same).
  void Frame();
  platform::Window& GetWindow() const { return *mWindow; }
  // Gives the window the editor's size (physical pixels), for an owner that sizes it.
  void FitWindowToEditor();
  int PresentedFrames() const { return mPresented; }
  // True while the frame timer runs (false: asleep until a frame is asked for or a deadline passes).
  bool FramesRunning() const { return mFrameTimer != 0; }
  // For a key handed over by a host: when an open field or menu took the keyboard focus and the focus has
  // since gone to another window (the user clicked into the host), closes them and returns true; the key
  // is then the host's. False, closing nothing, otherwise.
  bool CloseOverlaysIfKeyboardLeft();

private:
  EditorWindow(IGraphics& graphics, platform::WindowSystem& system, Options options);
  bool HandleEvent(const platform::Event& e);
  float PixelsPerLogical() const;
  void RequestFrame();
  void OnFrameTimer();
  void StopFrames();
  // Holds the window's keyboard focus while a menu or the text-entry field is open.
  void FollowKeyboardWant();

  IGraphics& mGraphics;
  platform::WindowSystem& mSystem;
  Options mOptions;
  std::unique_ptr<platform::Window> mWindow;
  std::chrono::milliseconds mFrameInterval;
  platform::TimerId mFrameTimer = 0;
  platform::TimerId mDeadlineTimer = 0; // one-shot, while asleep with a redraw deadline ahead
  bool mNeedsPresent = true;
  bool mHoldsKeyboard = false;
  int mPresented = 0;
};

} // namespace iplug::igraphics
