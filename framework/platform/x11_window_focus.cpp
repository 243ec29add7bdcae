#include "framework/platform/x11_window.h"

#include "framework/platform/x11_client_message.h"
#include "framework/platform/x11_window_tree.h"

namespace platform {
namespace {

// The XEmbed protocol's messages and flags (version 0), as the embedded side uses them.
constexpr long kXEmbedEmbeddedNotify = 0;
constexpr long kXEmbedWindowActivate = 1;
constexpr long kXEmbedWindowDeactivate = 2;
constexpr long kXEmbedRequestFocus = 3;
constexpr long kXEmbedFocusIn = 4;
constexpr long kXEmbedFocusOut = 5;
constexpr unsigned long kXEmbedVersion = 0;
constexpr unsigned long kXEmbedMapped = 1 << 0;

} // namespace

long X11Window::EventMask(bool holdingFocus) const {
  // A top-level window hears of the state a window manager gives it (see LeaveFullscreen), and of the focus
  // (see PassFocusToBlockingDialog).
  const long always = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                      EnterWindowMask | LeaveWindowMask | StructureNotifyMask |
                      (mOptions.parent == 0 ? PropertyChangeMask | FocusChangeMask : NoEventMask);
  if (!mInForeignWindow) {
    return always | KeyPressMask | KeyReleaseMask;
  }
  // While it holds the focus, an embedded window hears it leave: the host that holds it may never say so.
  return holdingFocus ? always | KeyPressMask | KeyReleaseMask | FocusChangeMask : always;
}

void X11Window::LoseFocus() {
  Event lost = MakeEvent(EventType::FocusLost);
  Send(lost);
}

// Crossings a grab makes (a window manager's at a click) do not move the pointer.
void X11Window::PointerCrossed(const XCrossingEvent& crossing) {
  if (crossing.mode != NotifyNormal) {
    return;
  }
  mPointerInside = crossing.type == EnterNotify;
  // Out of a host's window's part with the focus elsewhere, an open field or menu would hear no key again.
  if (!mPointerInside && mInForeignWindow && mHoldingFocus && !HoldsXFocus()) {
    LoseFocus();
  }
}

// A focus move a keyboard grab makes (a window manager's key binding) is undone when the grab ends. Any other
// leaves an open field or menu deaf to keys (a click on the host's own window, another program's window
// taking the focus), unless the focus is coming back. Hosts tell of neither: some say nothing of their
// focus, others say WINDOW_ACTIVATE for the move into their window, as for any other.
void X11Window::FocusLeft(const XFocusChangeEvent& change) {
  if (change.mode == NotifyGrab || change.mode == NotifyUngrab || !mHoldingFocus || HoldsXFocus() ||
      FocusComingBack()) {
    return;
  }
  LoseFocus();
}

bool X11Window::FocusComingBack() const {
  if (!mPointerInside) {
    return false;
  }
  Display* d = XDisplay();
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(d, &focus, &revert);
  if (focus <= PointerRoot) {
    return false;
  }
  const ::Window ours = ManagedTopLevel(d, mId, Atoms().wmState);
  return ours != 0 && ManagedTopLevel(d, focus, Atoms().wmState) == ours;
}

void X11Window::StoreXEmbedInfo(bool mapped) {
  const long info[2] = {static_cast<long>(kXEmbedVersion), static_cast<long>(mapped ? kXEmbedMapped : 0)};
  XChangeProperty(XDisplay(), mId, Atoms().xembedInfo, Atoms().xembedInfo, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(info), 2);
}

void X11Window::SendXEmbed(::Window to, long opcode) {
  SendToWindowMaker(XDisplay(), to, Atoms().xembed, {CurrentTime, opcode});
}

void X11Window::HandleXEmbed(const XClientMessageEvent& message) {
  switch (message.data.l[1]) {
  case kXEmbedEmbeddedNotify:
    mEmbedder = static_cast<::Window>(message.data.l[3]);
    break;
  case kXEmbedFocusIn:
    mXEmbedFocused = true;
    break;
  case kXEmbedFocusOut:
    mXEmbedFocused = false;
    if (!HoldsXFocus()) {
      LoseFocus();
    }
    break;
  case kXEmbedWindowDeactivate:
    // The embedder's window lost the X focus. Some embedders say so for every move of it, also the one into
    // this window that an open field or menu made: no loss while the focus is still here. Asked when the
    // message is handled, so a move on to another program's window meanwhile is one.
    if (!HoldsXFocus()) {
      LoseFocus();
    }
    break;
  case kXEmbedWindowActivate:
  default:
    // Activation changes nothing the editor shows; other messages ask for nothing we offer.
    break;
  }
}

// Keys typed while the host's window has the focus reach ours only while the pointer is over it, as the host
// hands them over, or as an XEmbed embedder forwards them; a host's shortcuts see them first, and take the
// ones they are bound to (Return, the arrows). A text field or a menu needs every key wherever the pointer
// is: while one is open the X focus is ours, and an XEmbed embedder is asked for its focus too, so that it
// knows where its keys go.
void X11Window::HoldKeyboardFocus(bool hold) {
  if (!mId || !mOptions.parent) {
    return;
  }
  Display* d = XDisplay();
  ::Window current = 0;
  int revert = 0;
  mHoldingFocus = hold;
  if (hold) {
    if (mEmbedder != 0 && !mXEmbedFocused) {
      SendXEmbed(mEmbedder, kXEmbedRequestFocus);
    }
    XSelectInput(d, mId, EventMask(true));
    XGetInputFocus(d, &current, &revert);
    if (current != mId) {
      // Asked again while held (a click moved the focus meanwhile): the window to give it back to stays.
      if (!mTookFocus) {
        mFocusBefore = current;
        mTookFocus = true;
      }
      XSetInputFocus(d, mId, RevertToParent, CurrentTime);
    }
  } else {
    XSelectInput(d, mId, EventMask(false));
    if (mTookFocus) {
      mTookFocus = false;
      // Given back only while it is still ours: the user may have moved it on meanwhile.
      XGetInputFocus(d, &current, &revert);
      if (current == mId) {
        XSetInputFocus(d, FocusReturnTarget(), RevertToParent, CurrentTime);
      }
    }
  }
  mSystem.RequestsSent();
}

// The window that had the focus, if it is still there and shown; else the window we sit in, if shown; else
// the window under the pointer. Focus set on a window that cannot take it would stay with ours.
::Window X11Window::FocusReturnTarget() const {
  Display* d = XDisplay();
  const auto viewable = [d](::Window w) {
    XWindowAttributes attributes{};
    return w > PointerRoot && XGetWindowAttributes(d, w, &attributes) && attributes.map_state == IsViewable;
  };
  if (mFocusBefore == PointerRoot || viewable(mFocusBefore)) {
    return mFocusBefore;
  }
  const auto parent = static_cast<::Window>(mOptions.parent);
  return viewable(parent) ? parent : PointerRoot;
}

bool X11Window::HoldsXFocus() const {
  ::Window current = 0;
  int revert = 0;
  XGetInputFocus(XDisplay(), &current, &revert);
  return current == mId;
}

bool X11Window::HasKeyboardFocus() const {
  if (!mId || !mOptions.parent) {
    return true;
  }
  return HoldsXFocus() || mXEmbedFocused;
}

} // namespace platform
