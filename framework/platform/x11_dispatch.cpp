#include "framework/platform/x11_system.h"

#include "framework/platform/keyboard.h"
#include "framework/platform/x11_events.h"
#include "framework/platform/x11_native.h"
#include "framework/platform/x11_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
// The display's output buffer pointers (Xlib's header for extensions), so that an idle turn does not flush
// an empty buffer. It defines min and max as macros.
#include <X11/Xlibint.h>
#undef min
#undef max
#include <algorithm>
#include <optional>
#include <utility>

// Xlib's name for its expose event type; below, Expose is the layer's EventType::Expose.
#undef Expose

namespace platform {
namespace {

PixelRect Union(const PixelRect& a, const PixelRect& b) {
  const int x0 = std::min(a.x, b.x);
  const int y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.width, b.x + b.width);
  const int y1 = std::max(a.y + a.height, b.y + b.height);
  return PixelRect{x0, y0, x1 - x0, y1 - y0};
}

} // namespace

void X11System::AddWindow(unsigned long id, X11Window& window) {
  mWindows[id] = &window;
}

void X11System::RemoveWindow(unsigned long id) {
  mWindows.erase(id);
}

void X11System::DispatchPending(bool connectionReadable, TimePoint fireUntil) {
  Display* d = mNative->display;
  ++mDispatchDepth;
  // Read the connection only when it has data: a read of an empty connection is a wasted system call on
  // every timer tick. Events that Xlib took in while waiting for a reply are already queued.
  if (connectionReadable) {
    (void)XEventsQueued(d, QueuedAfterReading);
  }
  while (XEventsQueued(d, QueuedAlready) > 0) {
    XEvent xe;
    XNextEvent(d, &xe);
    const auto it = mWindows.find(xe.xany.window);
    if (it == mWindows.end()) {
      if (xe.type == UnmapNotify || xe.type == MapNotify ||
          (xe.type == PropertyNotify && xe.xproperty.atom == mNative->atoms.wmState)) {
        HolderChanged(xe.xany.window, xe.type);
      }
      continue;
    }
    X11Window& window = *it->second;
    if (xe.type == ClientMessage && xe.xclient.message_type == mNative->atoms.xembed) {
      window.HandleXEmbed(xe.xclient);
      continue;
    }
    window.PassFocusToBlockingDialog(xe);
    if (xe.type == FocusOut) {
      window.FocusLeft(xe.xfocus);
      continue;
    }
    if (xe.type == EnterNotify || xe.type == LeaveNotify) {
      window.PointerCrossed(xe.xcrossing);
    }
    if (xe.type == PropertyNotify && xe.xproperty.atom == mNative->atoms.netWmState) {
      window.WindowManagerStateChanged();
      continue;
    }
    if (xe.type == DestroyNotify) {
      // Not by us (we stop listening before we destroy a window): the window is gone as if closed. What
      // it owns ends first (a prompt's chooser), then its owner hears the Close it translates to.
      window.Forget();
      WindowRegistry::Instance().NotifyOwnerClosing(&window);
    }
    KeySym keysym = 0;
    if (xe.type == KeyPress || xe.type == KeyRelease) {
      char text[16];
      XLookupString(&xe.xkey, text, sizeof text, &keysym, nullptr);
    }
    if (std::optional<Event> e = TranslateEvent(xe, mNative->atoms, keysym)) {
      Deliver(window, xe.type == ButtonPress ? xe.xbutton.time : 0, *e);
    }
  }
  SendMergedExposes();
  // Copy: handlers may create or destroy windows.
  std::vector<X11Window*> windows;
  for (const auto& [id, w] : mWindows) {
    windows.push_back(w);
  }
  for (X11Window* w : windows) {
    if (std::find_if(mWindows.begin(), mWindows.end(), [w](const auto& kv) { return kv.second == w; }) !=
        mWindows.end()) {
      w->DeliverPosted();
    }
  }
  mLoop->FireDue(fireUntil);
  --mDispatchDepth;
  // Whatever the handlers and timers asked of the server leaves in one write.
  FlushRequests();
  if (mExternal != nullptr && mDispatchDepth == 0) {
    ArmHostTimer();
  }
}

void X11System::Deliver(X11Window& window, unsigned long time, Event& e) {
  switch (e.type) {
  case EventType::Expose: {
    window.ServerExposed();
    // Merged: one Expose per window and dispatch, for the union of the areas.
    const PixelRect area{static_cast<int>(e.x), static_cast<int>(e.y), e.width, e.height};
    const unsigned long id = window.NativeHandle();
    const auto merged =
        std::find_if(mExposes.begin(), mExposes.end(), [id](const auto& x) { return x.first == id; });
    if (merged == mExposes.end()) {
      mExposes.emplace_back(id, area);
    } else {
      merged->second = Union(merged->second, area);
    }
    return;
  }
  case EventType::Configure:
    window.SetConfiguredSize(e.width, e.height);
    break;
  case EventType::MouseDown:
    e.clicks = mClicks.Press(window.NativeHandle(), e.button, e.x, e.y, static_cast<std::uint32_t>(time));
    break;
  default:
    break;
  }
  NoteKeyboardState(e, KeyboardState::Instance());
  window.Send(e);
  if (const std::optional<Event> typed = TypedChar(e)) {
    window.Send(*typed);
  }
}

void X11System::SendMergedExposes() {
  // Taken out first: a handler may dispatch again, inside a modal loop, and merge exposes of its own.
  const std::vector<std::pair<unsigned long, PixelRect>> exposes = std::exchange(mExposes, {});
  for (const auto& [id, area] : exposes) {
    if (const auto it = mWindows.find(id); it != mWindows.end()) {
      Event e = MakeEvent(EventType::Expose, area.width, area.height);
      e.x = static_cast<float>(area.x);
      e.y = static_cast<float>(area.y);
      it->second->Send(e);
    }
  }
}

void X11System::RequestsSent() {
  if (mDispatchDepth == 0) {
    FlushRequests();
  }
}

void X11System::FlushRequests() {
  Display* d = mNative->display;
  // XFlush also reads the connection; with nothing to send that read is wasted.
  if (d->bufptr != d->buffer) {
    XFlush(d);
  }
}

bool X11System::AnyPosted() const {
  return std::any_of(mWindows.begin(), mWindows.end(), [](const auto& kv) { return kv.second->HasPosted(); });
}

} // namespace platform
