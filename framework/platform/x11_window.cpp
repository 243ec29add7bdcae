/*
 * Implements the X11 backend's window. The server window is created lazily by Realize, which
 * publishes the title, size hints, class, process and type facts, or XEmbed info, depending on
 * whether the window has a parent. Before Realize, SetSize and SetTitle only record options, and
 * Show, Hide and Present do nothing. Pixels reach the server through the shared-memory image when
 * it can be set up, else through a client image wrapping the caller's buffer. Every path that
 * sends requests ends with mSystem.RequestsSent(). After Forget, no request names the
 * server-destroyed id.
 */
#include "framework/platform/x11_window.h"

#include "framework/platform/x11_client_message.h"
#include "framework/platform/x11_window_tree.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <unistd.h>
#include <utility>

// Xlib's name for its expose event type; below, Expose is the layer's EventType::Expose.
#undef Expose

namespace platform {

// The holder watch reports the host's holder being hidden to the registry, and its remapping to
// HolderMappedAgain. The prompt watcher gets a lambda, so the top-level is found when it is asked
// for, not now, while mId is still 0.
X11Window::X11Window(X11System& system, const WindowOptions& options)
    : Window(options), mSystem(system),
      mHolder(
          system, [this] { WindowRegistry::Instance().NotifyOwnerHidden(this); },
          [this] { HolderMappedAgain(); }),
      mPromptWindows(system, [this] { return static_cast<::Window>(TopLevelHandle()); }) {}

// Both watchers stop before the shared image, the GC and the window go. After Forget, mId is 0, so
// no destroy request names a window the server already removed.
X11Window::~X11Window() {
  mPromptWindows.Stop();
  mHolder.Stop();
  Display* d = XDisplay();
  mShm.Release(d);
  if (mGc) {
    XFreeGC(d, mGc);
  }
  // The id is unregistered before destruction, so no later event for it reaches this object.
  if (mId) {
    mSystem.RemoveWindow(mId);
    XDestroyWindow(d, mId);
  }
  mSystem.RequestsSent();
}

void X11Window::Forget() {
  mHolder.Stop();
  mSystem.RemoveWindow(mId);
  mId = 0;
  mGone = true;
  mVisible = false;
}

// Realize is idempotent. Once Forget has run, it fails for good rather than creating a second
// server window.
bool X11Window::Realize() {
  if (mId) {
    return true;
  }
  if (mGone) {
    return false;
  }
  Display* d = XDisplay();
  const int screen = DefaultScreen(d);
  const ::Window parent = mOptions.parent ? static_cast<::Window>(mOptions.parent) : RootWindow(d, screen);
  // X refuses zero sizes, so a width or height of 0 or less becomes 1.
  mId = XCreateSimpleWindow(d, parent, 0, 0, static_cast<unsigned>(std::max(1, mOptions.width)),
                            static_cast<unsigned>(std::max(1, mOptions.height)), 0, BlackPixel(d, screen),
                            BlackPixel(d, screen));
  if (!mId) {
    return false;
  }
  // A window is foreign-embedded only when it has a parent and that parent is not one of this
  // program's windows.
  mInForeignWindow = mOptions.parent != 0 && !mSystem.IsOurWindow(parent);
  XSelectInput(d, mId, EventMask(false));
  if (!mOptions.parent) {
    StoreTitle();
    Atom wmDelete = Atoms().wmDeleteWindow;
    XSetWMProtocols(d, mId, &wmDelete, 1);
    // The owner's mId is 0 if the owner was never realised.
    if (const auto* owner = dynamic_cast<const X11Window*>(mOptions.owner)) {
      XSetTransientForHint(d, mId, owner->mId);
    }
    StoreWindowManagerFacts();
    StoreSizeHints();
  }
  if (mOptions.parent) {
    StoreXEmbedInfo(false);
  }
  mGc = XCreateGC(d, mId, 0, nullptr);
  // Registering the id lets the system route this window's events here.
  mSystem.AddWindow(mId, *this);
  mSystem.RequestsSent();
  return true;
}

void X11Window::Show() {
  if (!mId || mVisible) {
    return;
  }
  if (mOptions.parent) {
    // The mapped flag is published before the map request, for embedders that map the client as
    // the flag says.
    StoreXEmbedInfo(true);
  }
  if (mOptions.kind == WindowKind::Dialog) {
    // The dialog is placed, and its position hint published, before the map, so a window manager
    // sees them when it first manages it.
    PlaceOverOwner();
  }
  if (mInForeignWindow) {
    mHolder.Start(mId);
  }
  // Hide leaves the holder watch running. Only Forget and the destructor stop it.
  XMapWindow(XDisplay(), mId);
  mSystem.RequestsSent();
  mVisible = true;
}

void X11Window::Hide() {
  if (!mId || !mVisible) {
    return;
  }
  if (mOptions.parent) {
    StoreXEmbedInfo(false);
  }
  XUnmapWindow(XDisplay(), mId);
  mSystem.RequestsSent();
  mVisible = false;
}

void X11Window::SetSize(int width, int height) {
  // The size is kept even before Realize, which uses it for the window and its hints.
  mOptions.width = width;
  mOptions.height = height;
  if (mId) {
    // The new hints first: a window manager refuses a size outside the ones published.
    if (!mOptions.parent) {
      StoreSizeHints();
    }
    XResizeWindow(XDisplay(), mId, static_cast<unsigned>(width), static_cast<unsigned>(height));
    mSystem.RequestsSent();
  }
}

void X11Window::SetPosition(int x, int y) {
  if (mId) {
    XMoveWindow(XDisplay(), mId, x, y);
    mSystem.RequestsSent();
  }
}

void X11Window::Raise() {
  if (!mId) {
    return;
  }
  Display* d = XDisplay();
  // XMapRaised also maps a hidden window, so the window counts as visible afterwards.
  XMapRaised(d, mId);
  mVisible = true;
  constexpr long kFromPager = 2; // a pager-like source: window managers honour it
  SendToWindowManager(d, mId, Atoms().netActiveWindow, {kFromPager, CurrentTime});
  mSystem.RequestsSent();
}

void X11Window::SetTitle(const std::string& title) {
  Window::SetTitle(title);
  if (mId && !mOptions.parent) {
    StoreTitle();
    mSystem.RequestsSent();
  }
}

void X11Window::Present(const unsigned char* pixels, int width, int height, int stride, PixelRect area) {
  Display* d = XDisplay();
  if (!mId || !pixels || width <= 0 || height <= 0) {
    return;
  }
  const int screen = DefaultScreen(d);
  Visual* visual = DefaultVisual(d, screen);
  // cairo's ARGB32 words match a 24-bit TrueColor visual with the usual masks; others are not served.
  if (DefaultDepth(d, screen) != 24 || visual->red_mask != 0xFF0000 || visual->blue_mask != 0xFF) {
    return;
  }
  // The area is clipped to the buffer. For example, area x=-5, width 20 on a 10-pixel-wide buffer
  // gives x0=0 and x1=min(15,10)=10.
  const int x0 = std::clamp(area.x, 0, width);
  const int y0 = std::clamp(area.y, 0, height);
  const int x1 = std::clamp(area.x + area.width, x0, width);
  const int y1 = std::clamp(area.y + area.height, y0, height);
  // An area that is empty after clipping sends nothing.
  if (x1 == x0 || y1 == y0) {
    return;
  }
  if (mShm.Ensure(d, visual, width, height)) {
    mShm.Put(d, mId, mGc, pixels, stride, x0, y0, x1 - x0, y1 - y0);
  } else {
    XImage* image =
        XCreateImage(d, visual, 24, ZPixmap, 0, const_cast<char*>(reinterpret_cast<const char*>(pixels)),
                     static_cast<unsigned>(width), static_cast<unsigned>(height), 32, stride);
    if (!image) {
      return;
    }
    // Only the area travels to the server.
    XPutImage(d, mId, mGc, image, x0, y0, x0, y0, static_cast<unsigned>(x1 - x0),
              static_cast<unsigned>(y1 - y0));
    // Clearing the data pointer keeps XDestroyImage from freeing the caller's buffer.
    image->data = nullptr; // the pixels belong to the caller
    XDestroyImage(image);
  }
  mSystem.RequestsSent();
}

void X11Window::SetCursorVisible(bool visible) {
  Window::SetCursorVisible(visible);
  if (!mId) {
    return;
  }
  Display* d = XDisplay();
  if (visible) {
    XUndefineCursor(d, mId);
  } else {
    // X has no "no cursor": an empty 1x1 bitmap cursor stands in.
    static const char empty[1] = {0};
    Pixmap blank = XCreateBitmapFromData(d, mId, empty, 1, 1);
    XColor black{};
    Cursor cursor = XCreatePixmapCursor(d, blank, blank, &black, &black, 0, 0);
    XDefineCursor(d, mId, cursor);
    // The server keeps a cursor alive while a window uses it, so the client's reference can go at
    // once.
    XFreeCursor(d, cursor);
    XFreePixmap(d, blank);
  }
  mSystem.RequestsSent();
}

void X11Window::KeepWindowsOfProcessAbove(int pid, std::function<bool()> running) {
  // Before Realize there is no top-level to keep windows above, and the request is dropped.
  if (mId != 0) {
    mPromptWindows.Keep(pid, std::move(running));
  }
}

void X11Window::ServerExposed() {
  // The watch restarts only when the window is shown yet its holder is taken for unmapped. Being
  // exposed proves the window can be seen.
  if (mInForeignWindow && mVisible && !mHolder.HolderMapped()) {
    mHolder.Start(mId);
  }
}

void X11Window::HolderMappedAgain() {
  if (!mVisible) {
    return;
  }
  // The expose covers the whole window, from 0,0 to its width and height.
  Event exposed = MakeEvent(EventType::Expose, Width(), Height());
  Send(exposed);
}

std::uintptr_t X11Window::TopLevelHandle() const {
  return static_cast<std::uintptr_t>(ManagedTopLevel(XDisplay(), mId, Atoms().wmState));
}

void X11Window::StoreTitle() {
  Display* d = XDisplay();
  const auto* bytes = reinterpret_cast<const unsigned char*>(mOptions.title.c_str());
  const int length = static_cast<int>(mOptions.title.size());
  XChangeProperty(d, mId, Atoms().netWmName, Atoms().utf8String, 8, PropModeReplace, bytes, length);
  XChangeProperty(d, mId, XA_WM_NAME, XA_STRING, 8, PropModeReplace, bytes, length);
}

void X11Window::StoreSizeHints() {
  XSizeHints* hints = XAllocSizeHints();
  if (!hints) {
    return;
  }
  // Equal minimum and maximum pin the size. For example, width 800 publishes min_width = max_width
  // = 800.
  hints->flags = PMinSize | PMaxSize;
  if (mPlacedAt) {
    // Static: the position is the window's own, not its decorated frame's, so a window manager's title
    // bar does not push a dialog off the centre of its owner.
    hints->flags |= PPosition | PWinGravity;
    hints->x = mPlacedAt->first;
    hints->y = mPlacedAt->second;
    hints->win_gravity = StaticGravity;
  }
  hints->min_width = hints->max_width = std::max(1, mOptions.width);
  hints->min_height = hints->max_height = std::max(1, mOptions.height);
  XSetWMNormalHints(XDisplay(), mId, hints);
  XFree(hints);
}

void X11Window::WindowManagerStateChanged() {
  // Fullscreen is refused only for top-level windows. An embedded window's state belongs to its
  // host.
  if (!mId || mOptions.parent) {
    return;
  }
  if (HasWindowState(XDisplay(), mId, Atoms().netWmState, Atoms().netWmStateFullscreen)) {
    LeaveFullscreen();
  }
}

void X11Window::LeaveFullscreen() {
  constexpr long kRemove = 0;
  constexpr long kFromApplication = 1;
  SendToWindowManager(XDisplay(), mId, Atoms().netWmState,
                      {kRemove, static_cast<long>(Atoms().netWmStateFullscreen), 0, kFromApplication});
  mSystem.RequestsSent();
}

void X11Window::StoreWindowManagerFacts() {
  Display* d = XDisplay();
  std::string instance = mSystem.ProgramName();
  // The instance is the program name lowercased and the class is the name as is. For example,
  // "Editor" gives instance "editor" and class "Editor".
  std::transform(instance.begin(), instance.end(), instance.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::string className = mSystem.ProgramName();
  XClassHint classHint{instance.data(), className.data()};
  XSetClassHint(d, mId, &classHint);

  XWMHints wmHints{};
  wmHints.flags = InputHint | StateHint;
  wmHints.input = True;
  wmHints.initial_state = NormalState;
  XSetWMHints(d, mId, &wmHints);

  // A process id means something only with the machine it runs on beside it.
  char host[256] = {};
  // Passing one less than the buffer size keeps the zeroed last byte as a terminator even if the
  // name is truncated.
  if (gethostname(host, sizeof host - 1) == 0) {
    XChangeProperty(d, mId, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(host), static_cast<int>(std::strlen(host)));
  }
  // Xlib takes format-32 property data as an array of long, hence the long and not pid_t.
  const long pid = static_cast<long>(getpid());
  XChangeProperty(d, mId, Atoms().netWmPid, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);

  const Atom type =
      mOptions.kind == WindowKind::Dialog ? Atoms().netWmWindowTypeDialog : Atoms().netWmWindowTypeNormal;
  XChangeProperty(d, mId, Atoms().netWmWindowType, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&type), 1);
  // The layer's dialogs run modally for their owner: a window manager then sends the focus to the
  // dialog when the blocked owner is clicked, instead of to a window that takes no input.
  if (mOptions.kind == WindowKind::Dialog && mOptions.owner != nullptr) {
    const Atom modal = Atoms().netWmStateModal;
    // The modal state is written as a plain property before the first map, which window managers
    // read when they start managing the window.
    XChangeProperty(d, mId, Atoms().netWmState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&modal), 1);
  }
}

void X11Window::PlaceOverOwner() {
  const auto* owner = dynamic_cast<const X11Window*>(mOptions.owner);
  // There is no placement unless the owner is a realised, shown X11 window. The dialog then keeps
  // whatever position the window manager picks.
  if (!owner || !owner->mId || !owner->mVisible) {
    return;
  }
  Display* d = XDisplay();
  const ::Window root = DefaultRootWindow(d);
  int ownerX = 0;
  int ownerY = 0;
  ::Window child = 0;
  if (!XTranslateCoordinates(d, owner->mId, root, 0, 0, &ownerX, &ownerY, &child)) {
    return;
  }
  const int screen = DefaultScreen(d);
  // The dialog is centred on the owner and kept on screen. For example, an owner at 100,50 of size
  // 800x600 and a 400x300 dialog give 300,200. A dialog wider than the screen goes to 0.
  const int x =
      std::clamp(ownerX + (owner->Width() - Width()) / 2, 0, std::max(0, DisplayWidth(d, screen) - Width()));
  const int y = std::clamp(ownerY + (owner->Height() - Height()) / 2, 0,
                           std::max(0, DisplayHeight(d, screen) - Height()));
  mPlacedAt = {x, y};
  // The hints are republished so that the static-gravity position matches the move.
  StoreSizeHints();
  XMoveWindow(d, mId, x, y);
}

} // namespace platform
