// A window of the X11 backend: a top-level window that tells a window manager its one size (and leaves
// fullscreen, which would ignore it), the program's class and process, and whether it is a dialog (a dialog
// is transient and modal for its owner and opens centred over it), or a window embedded in another program's
// window (an XEmbed client, which holds the keyboard focus only while it needs keys, and whose prompts end
// when that program hides its top-level window, and which cannot be seen while that window is unmapped).
// Only the X11 backend includes this. UI thread only.
#pragma once

#include "framework/platform/window.h"
#include "framework/platform/x11_native.h"
#include "framework/platform/x11_process_windows.h"
#include "framework/platform/x11_shared_image.h"
#include "framework/platform/x11_window_holder.h"

#include <X11/Xlib.h>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace platform {

class X11Window final : public Window {
public:
  X11Window(X11System& system, const WindowOptions& options);
  using Window::Present;
  ~X11Window() override;

  // The server destroyed the window (with its parent, or at another client's request): from here on no
  // request names it, and the window is neither visible nor realised again.
  void Forget();

  bool Realize() override;
  void Show() override;
  void Hide() override;
  void SetSize(int width, int height) override;
  void SetPosition(int x, int y) override;
  void Raise() override;
  void SetTitle(const std::string& title) override;
  void Present(const unsigned char* pixels, int width, int height, int stride, PixelRect area) override;
  void SetCursorVisible(bool visible) override;
  std::uintptr_t NativeHandle() const override { return static_cast<std::uintptr_t>(mId); }
  void KeepWindowsOfProcessAbove(int pid, std::function<bool()> running) override;
  // Walks up to the root. The window a window manager manages (it carries WM_STATE) is the one a dialog
  // is made transient for; without a window manager it is the child of the root.
  std::uintptr_t TopLevelHandle() const override;
  RunLoop& Loop() const override { return mSystem.Loop(); }
  bool CanBeSeen() const override { return mVisible && mHolder.HolderMapped(); }

  void SetConfiguredSize(int width, int height) {
    mOptions.width = width;
    mOptions.height = height;
  }

  void HoldKeyboardFocus(bool hold) override;
  bool HasKeyboardFocus() const override;
  // Whether the X keyboard focus is on this window now, asked of the server.
  bool HoldsXFocus() const;
  // A window manager changed the top-level window's state (_NET_WM_STATE).
  void WindowManagerStateChanged();
  // A press on this window or the focus coming to it: while a modal dialog of ours keeps input from this
  // window, the dialog asks a window manager to give it the focus back.
  void PassFocusToBlockingDialog(const XEvent& xe);
  // The server exposed the window, which it does only to a window that can be seen: when the window that
  // held it was taken for unmapped, what holds it now is looked for again (a host may have moved its window
  // into another one).
  void ServerExposed();
  // An XEmbed message from the embedder of an embedded window.
  void HandleXEmbed(const XClientMessageEvent& message);
  // The pointer crossed the window's edge, and the X focus left the window (heard only while an embedded
  // window holds the keyboard focus).
  void PointerCrossed(const XCrossingEvent& crossing);
  void FocusLeft(const XFocusChangeEvent& change);
  ::Window FocusReturnTarget() const;

private:
  Display* XDisplay() const { return mSystem.Shared().display; }
  const X11Atoms& Atoms() const { return mSystem.Shared().atoms; }

  // An embedded window is an XEmbed client too: hosts that embed by the protocol look for this property on
  // the window that appears in theirs, and map or unmap it as its flag says.
  void StoreXEmbedInfo(bool mapped);
  void SendXEmbed(::Window to, long opcode);
  // A window in another program's window takes typed keys only while it holds the focus: with the pointer
  // over it, the X server sends keys to the first window under the pointer that asks for them, and the ones
  // we ask for never reach the host's focused window (its shortcuts would stop working over the editor).
  // An embedder's forwarded keys come regardless: an event sent without a mask goes to the window's maker.
  long EventMask(bool holdingFocus) const;
  // The keyboard focus went elsewhere for good: an open field or menu closes.
  void LoseFocus();
  // What the window showed may be gone (the server keeps no copy of an unmapped window's contents), and
  // what it should show now was held back meanwhile: the whole window is exposed.
  void HolderMappedAgain();
  // Whether the X focus, not on this window, will come back to it: the pointer is over it and the focus is
  // in the top-level window that holds it (a window manager gives that window the focus at a click before
  // the press reaches the window clicked in, whose open field or menu then takes it back).
  bool FocusComingBack() const;

  // The title as UTF-8 for window managers that read it, and as it is in the plain title property.
  void StoreTitle();
  // The layer draws a top-level window at one size only and never follows a size chosen by the user or a
  // window manager: the smallest and largest sizes published are that size, so that maximising or dragging
  // an edge cannot show black beyond the frame. The position goes with them once the program chose it.
  void StoreSizeHints();
  // Fullscreen ignores the size hints and would show the frame in a corner of a black screen: a window
  // put there (a window manager's key binding, a rule) asks to leave it at once.
  void LeaveFullscreen();
  // What a window manager, a taskbar or a session tool reads to know the window: the program's class,
  // the process and machine it runs on, that it takes keyboard focus, and whether it is a dialog.
  void StoreWindowManagerFacts();
  // A dialog opens centred over the window that owns it (kept on the screen), not wherever a window
  // manager, or none, would put a new window.
  void PlaceOverOwner();

  X11System& mSystem;
  ::Window mId = 0;
  GC mGc = nullptr;
  SharedImage mShm;
  bool mGone = false;
  bool mInForeignWindow = false;                // embedded in a window of another program's (not one of ours)
  ::Window mEmbedder = 0;                       // the XEmbed embedder that said it embeds us, or 0
  bool mXEmbedFocused = false;                  // the embedder handed us the (logical) keyboard focus
  bool mTookFocus = false;                      // we set the X focus to this window ourselves
  ::Window mFocusBefore = 0;                    // and this window had it then
  bool mHoldingFocus = false;                   // an open field or menu wants the keyboard focus here
  bool mPointerInside = false;                  // the pointer is over this window
  std::optional<std::pair<int, int>> mPlacedAt; // where PlaceOverOwner put the window, if it did
  // An embedded window's prompts end when the host hides the top-level window that holds it, and nothing
  // in it is seen while that window is unmapped.
  HolderWatch mHolder;
  ProcessWindowsAbove mPromptWindows;
};

} // namespace platform
