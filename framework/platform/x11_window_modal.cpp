#include "framework/platform/x11_window.h"

#include "framework/platform/x11_client_message.h"

namespace platform {
namespace {

// The focus came to the window itself (not to a window inside it, nor as news of where the pointer is).
bool FocusCameToIt(const XFocusChangeEvent& e) {
  return e.detail == NotifyAncestor || e.detail == NotifyInferior || e.detail == NotifyNonlinear;
}

} // namespace

// A window manager that does not heed a dialog's modal state (icewm) activates the dialog's owner when the
// owner is clicked or picked from a taskbar, and the owner takes no keys while the dialog runs: Escape and
// Return would reach nothing. The blocked window asks the window manager to activate the dialog again, as the
// application the user just acted on, with the press's time so that focus-stealing prevention lets it pass.
// Without a window manager no one moves the focus on a press, so there is nothing to take back.
void X11Window::PassFocusToBlockingDialog(const XEvent& xe) {
  unsigned long time = CurrentTime;
  if (xe.type == ButtonPress) {
    time = xe.xbutton.time;
  } else if (xe.type != FocusIn || !FocusCameToIt(xe.xfocus)) {
    return;
  }
  const auto* dialog =
      dynamic_cast<const X11Window*>(WindowRegistry::Instance().BlockingModal(this, &Loop()));
  if (dialog == nullptr || dialog->mId == 0 || !dialog->mVisible || dialog->mOptions.parent != 0) {
    return;
  }
  constexpr long kFromApplication = 1;
  SendToWindowManager(XDisplay(), dialog->mId, Atoms().netActiveWindow,
                      {kFromApplication, static_cast<long>(time),
                       static_cast<long>(TopLevelHandle())}); // our window the user acted on
  mSystem.RequestsSent();
}

} // namespace platform
