#include "framework/platform/x11_system.h"

#include "framework/platform/keyboard.h"
#include "framework/platform/x11_events.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// The display's output buffer pointers (Xlib's header for extensions), so that an idle turn does not flush
// an empty buffer. It defines min and max as macros.
#include <X11/Xlibint.h>
#undef min
#undef max
#include <X11/extensions/XShm.h>
#include <algorithm>
#include <array>
#include <cctype>
#include <csignal>
#include <cstring>
#include <errno.h>
#include <optional>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>
#include <utility>

// Xlib's name for its expose event type; below, Expose is the layer's EventType::Expose.
#undef Expose

namespace platform {
namespace {

bool gShmAttachFailed = false;

bool HasProperty(Display* d, ::Window window, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(d, window, property, 0, 0, False, AnyPropertyType, &type, &format,
                                        &items, &after, &data);
  if (data != nullptr) {
    XFree(data);
  }
  return status == Success && type != None;
}

// Xlib has one error handler per process, and its default ends the process. Another client may destroy a
// window of ours at any time (a host closing the window the editor sits in, a tool closing the standalone's
// window), and the requests we sent for it before we heard of it then fail. On our own connections those
// failures are expected and dropped; every other error, and every error on a host's connections, goes to
// the handler that was there before ours.
std::vector<Display*> gOurDisplays;
XErrorHandler gPreviousHandler = nullptr;

bool IsGoneWindowError(const XErrorEvent& e) {
  return e.error_code == BadWindow || e.error_code == BadDrawable || e.error_code == BadMatch;
}

int HandleXError(Display* d, XErrorEvent* e) {
  if (std::find(gOurDisplays.begin(), gOurDisplays.end(), d) != gOurDisplays.end() && IsGoneWindowError(*e)) {
    return 0;
  }
  return gPreviousHandler != nullptr ? gPreviousHandler(d, e) : 0;
}

void AdoptDisplay(Display* d) {
  if (gOurDisplays.empty()) {
    gPreviousHandler = XSetErrorHandler(HandleXError);
  }
  gOurDisplays.push_back(d);
}

void ReleaseDisplay(Display* d) {
  std::erase(gOurDisplays, d);
  if (!gOurDisplays.empty()) {
    return;
  }
  // A plug-in's code may be unloaded after this: the process must not keep calling into it. A handler
  // set after ours stays where it is.
  const XErrorHandler current = XSetErrorHandler(gPreviousHandler);
  if (current != HandleXError) {
    XSetErrorHandler(current);
  }
  gPreviousHandler = nullptr;
}

int NoteShmAttachFailure(Display*, XErrorEvent*) {
  gShmAttachFailed = true;
  return 0;
}

PixelRect Union(const PixelRect& a, const PixelRect& b) {
  const int x0 = std::min(a.x, b.x);
  const int y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.width, b.x + b.width);
  const int y1 = std::max(a.y + a.height, b.y + b.height);
  return PixelRect{x0, y0, x1 - x0, y1 - y0};
}

} // namespace

// A frame-sized image in memory shared with the X server (MIT-SHM), where the server offers it: an area is
// copied into it and the server reads it from there, instead of every pixel crossing the socket.
class SharedImage {
public:
  // True when the image of this size exists or could be made; false (for good, once it fails) when the
  // server has no MIT-SHM or cannot reach our memory (a remote display).
  bool Ensure(Display* d, Visual* visual, int width, int height) {
    if (mUnavailable) {
      return false;
    }
    if (mImage && mImage->width == width && mImage->height == height) {
      return true;
    }
    Release(d);
    if (!XShmQueryExtension(d)) {
      mUnavailable = true;
      return false;
    }
    mImage = XShmCreateImage(d, visual, 24, ZPixmap, nullptr, &mInfo, static_cast<unsigned>(width),
                             static_cast<unsigned>(height));
    if (!mImage) {
      mUnavailable = true;
      return false;
    }
    const auto bytes = static_cast<std::size_t>(mImage->bytes_per_line) * static_cast<std::size_t>(height);
    mInfo.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (mInfo.shmid < 0) {
      Fail(d);
      return false;
    }
    mInfo.shmaddr = static_cast<char*>(shmat(mInfo.shmid, nullptr, 0));
    if (mInfo.shmaddr == reinterpret_cast<char*>(-1)) {
      mInfo.shmaddr = nullptr;
      shmctl(mInfo.shmid, IPC_RMID, nullptr);
      Fail(d);
      return false;
    }
    mImage->data = mInfo.shmaddr;
    mInfo.readOnly = False;
    // The server refuses to attach when it cannot see our memory; that arrives as an X error.
    XSync(d, False);
    gShmAttachFailed = false;
    XErrorHandler previous = XSetErrorHandler(NoteShmAttachFailure);
    const Bool attached = XShmAttach(d, &mInfo);
    XSync(d, False);
    XSetErrorHandler(previous);
    // Marked for removal now: the segment goes away with its last user, even if this process dies.
    shmctl(mInfo.shmid, IPC_RMID, nullptr);
    if (!attached || gShmAttachFailed) {
      Fail(d);
      return false;
    }
    mAttached = true;
    return true;
  }

  void Put(Display* d, ::Window window, GC gc, const unsigned char* pixels, int stride, int x, int y, int w,
           int h) {
    if (mInFlight) {
      XSync(d, False); // the server may still be reading the last area: wait before writing over it
      mInFlight = false;
    }
    const auto lineBytes = static_cast<std::size_t>(w) * 4;
    for (int row = y; row < y + h; ++row) {
      std::memcpy(mImage->data + static_cast<std::ptrdiff_t>(row) * mImage->bytes_per_line + x * 4,
                  pixels + static_cast<std::ptrdiff_t>(row) * stride + x * 4, lineBytes);
    }
    XShmPutImage(d, window, gc, mImage, x, y, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h),
                 False);
    mInFlight = true;
  }

  void Release(Display* d) {
    if (mAttached) {
      XShmDetach(d, &mInfo);
      XSync(d, False);
      mAttached = false;
    }
    if (mInfo.shmaddr) {
      shmdt(mInfo.shmaddr);
      mInfo.shmaddr = nullptr;
    }
    if (mImage) {
      mImage->data = nullptr;
      XDestroyImage(mImage);
      mImage = nullptr;
    }
    mInFlight = false;
  }

private:
  void Fail(Display* d) {
    Release(d);
    mUnavailable = true;
  }

  XImage* mImage = nullptr;
  XShmSegmentInfo mInfo{};
  bool mAttached = false;
  bool mInFlight = false;
  bool mUnavailable = false;
};

struct X11System::Native {
  Display* display = nullptr;
  X11Atoms atoms;
  Atom wmProtocols = 0;
  Atom wmState = 0;
  Atom netActiveWindow = 0;
  Atom netWmName = 0;
  Atom utf8String = 0;
  Atom xembed = 0;
  Atom xembedInfo = 0;
  Atom netWmPid = 0;
  Atom netWmWindowType = 0;
  Atom netWmWindowTypeNormal = 0;
  Atom netWmWindowTypeDialog = 0;
  Atom netWmState = 0;
  Atom netWmStateModal = 0;
};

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

class X11System::X11Loop final : public RunLoop {
public:
  explicit X11Loop(X11System& system) : mSystem(system) {}
  TimePoint Now() const override { return Clock::now(); }
  bool RunModal(const std::function<bool()>& done) override {
    while (!done()) {
      if (mSystem.mQuit) {
        return false;
      }
      mSystem.Turn(-1);
    }
    return true;
  }
  void FireDue(TimePoint now) { mTimers.FireDue(now); }
  void TimersChanged() override { mSystem.TimersChanged(); }
  void WatchesChanged() override { mSystem.WatchesChanged(); }
  TimePoint NextDue() const { return mTimers.NextDue(); }
  FdWatchList& Watches() { return mWatches; }

private:
  X11System& mSystem;
};

class X11Window final : public Window {
public:
  X11Window(X11System& system, const WindowOptions& options) : Window(options), mSystem(system) {}
  using Window::Present;

  ~X11Window() override {
    StopAdopting();
    Display* d = mSystem.mNative->display;
    mShm.Release(d);
    if (mGc) {
      XFreeGC(d, mGc);
    }
    if (mId) {
      mSystem.mWindows.erase(mId);
      XDestroyWindow(d, mId);
    }
    mSystem.RequestsSent();
  }

  // The server destroyed the window (with its parent, or at another client's request): from here on no
  // request names it, and the window is neither visible nor realised again.
  void Forget() {
    mSystem.mWindows.erase(mId);
    mId = 0;
    mGone = true;
    mVisible = false;
  }

  bool Realize() override {
    if (mId) {
      return true;
    }
    if (mGone) {
      return false;
    }
    Display* d = mSystem.mNative->display;
    const int screen = DefaultScreen(d);
    const ::Window parent = mOptions.parent ? static_cast<::Window>(mOptions.parent) : RootWindow(d, screen);
    mId = XCreateSimpleWindow(d, parent, 0, 0, static_cast<unsigned>(std::max(1, mOptions.width)),
                              static_cast<unsigned>(std::max(1, mOptions.height)), 0, BlackPixel(d, screen),
                              BlackPixel(d, screen));
    if (!mId) {
      return false;
    }
    mInForeignWindow = mOptions.parent != 0 && mSystem.mWindows.count(parent) == 0;
    XSelectInput(d, mId, EventMask(false));
    if (!mOptions.parent) {
      StoreTitle();
      Atom wmDelete = mSystem.mNative->atoms.wmDeleteWindow;
      XSetWMProtocols(d, mId, &wmDelete, 1);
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
    mSystem.mWindows[mId] = this;
    mSystem.RequestsSent();
    return true;
  }

  void Show() override {
    if (!mId || mVisible) {
      return;
    }
    if (mOptions.parent) {
      StoreXEmbedInfo(true);
    }
    if (mOptions.kind == WindowKind::Dialog) {
      PlaceOverOwner();
    }
    XMapWindow(mSystem.mNative->display, mId);
    mSystem.RequestsSent();
    mVisible = true;
  }

  void Hide() override {
    if (!mId || !mVisible) {
      return;
    }
    if (mOptions.parent) {
      StoreXEmbedInfo(false);
    }
    XUnmapWindow(mSystem.mNative->display, mId);
    mSystem.RequestsSent();
    mVisible = false;
  }

  void SetSize(int width, int height) override {
    mOptions.width = width;
    mOptions.height = height;
    if (mId) {
      // The new hints first: a window manager refuses a size outside the ones published.
      if (!mOptions.parent) {
        StoreSizeHints();
      }
      XResizeWindow(mSystem.mNative->display, mId, static_cast<unsigned>(width),
                    static_cast<unsigned>(height));
      mSystem.RequestsSent();
    }
  }

  void SetPosition(int x, int y) override {
    if (mId) {
      XMoveWindow(mSystem.mNative->display, mId, x, y);
      mSystem.RequestsSent();
    }
  }

  void Raise() override {
    if (!mId) {
      return;
    }
    Display* d = mSystem.mNative->display;
    XMapRaised(d, mId);
    mVisible = true;
    XEvent activate{};
    activate.xclient.type = ClientMessage;
    activate.xclient.window = mId;
    activate.xclient.message_type = mSystem.mNative->netActiveWindow;
    activate.xclient.format = 32;
    activate.xclient.data.l[0] = 2; // from a pager-like source: window managers honour it
    activate.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &activate);
    mSystem.RequestsSent();
  }

  void SetTitle(const std::string& title) override {
    Window::SetTitle(title);
    if (mId && !mOptions.parent) {
      StoreTitle();
      mSystem.RequestsSent();
    }
  }

  void Present(const unsigned char* pixels, int width, int height, int stride, PixelRect area) override {
    Display* d = mSystem.mNative->display;
    if (!mId || !pixels || width <= 0 || height <= 0) {
      return;
    }
    const int screen = DefaultScreen(d);
    Visual* visual = DefaultVisual(d, screen);
    // cairo's ARGB32 words match a 24-bit TrueColor visual with the usual masks; others are not served.
    if (DefaultDepth(d, screen) != 24 || visual->red_mask != 0xFF0000 || visual->blue_mask != 0xFF) {
      return;
    }
    const int x0 = std::clamp(area.x, 0, width);
    const int y0 = std::clamp(area.y, 0, height);
    const int x1 = std::clamp(area.x + area.width, x0, width);
    const int y1 = std::clamp(area.y + area.height, y0, height);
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
      image->data = nullptr; // the pixels belong to the caller
      XDestroyImage(image);
    }
    mSystem.RequestsSent();
  }

  void SetCursorVisible(bool visible) override {
    Window::SetCursorVisible(visible);
    if (!mId) {
      return;
    }
    Display* d = mSystem.mNative->display;
    if (visible) {
      XUndefineCursor(d, mId);
    } else {
      // X has no "no cursor": an empty 1x1 bitmap cursor stands in.
      static const char empty[1] = {0};
      Pixmap blank = XCreateBitmapFromData(d, mId, empty, 1, 1);
      XColor black{};
      Cursor cursor = XCreatePixmapCursor(d, blank, blank, &black, &black, 0, 0);
      XDefineCursor(d, mId, cursor);
      XFreeCursor(d, cursor);
      XFreePixmap(d, blank);
    }
    mSystem.RequestsSent();
  }

  std::uintptr_t NativeHandle() const override { return static_cast<std::uintptr_t>(mId); }

  void KeepWindowsOfProcessAbove(int pid, std::function<bool()> running) override {
    if (mId == 0 || pid <= 0 || !running) {
      return;
    }
    mAdoptedPid = pid;
    mAdoptRunning = std::move(running);
    mAdoptLooks = 0;
    if (mAdoptTimer == 0) {
      mAdoptTimer = mSystem.Loop().AddTimer(kAdoptInterval, [this] { LookForProcessWindows(); });
    }
  }

  // Walks up to the root. The window a window manager manages (it carries WM_STATE) is the one a dialog
  // is made transient for; without a window manager it is the child of the root.
  std::uintptr_t TopLevelHandle() const override {
    Display* d = mSystem.mNative->display;
    const Atom wmState = mSystem.mNative->wmState;
    ::Window current = mId;
    ::Window topmost = 0;
    ::Window managed = 0;
    // Bounded: window trees are shallow, and a server that answers strangely must not hang us.
    for (int depth = 0; current != 0 && depth < 64; ++depth) {
      ::Window root = 0;
      ::Window parent = 0;
      ::Window* children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(d, current, &root, &parent, &children, &count)) {
        break;
      }
      if (children != nullptr) {
        XFree(children);
      }
      if (current == root) {
        break;
      }
      topmost = current;
      if (HasProperty(d, current, wmState)) {
        managed = current;
      }
      current = parent;
    }
    return static_cast<std::uintptr_t>(managed != 0 ? managed : topmost);
  }
  RunLoop& Loop() const override { return mSystem.Loop(); }

  void SetConfiguredSize(int width, int height) {
    mOptions.width = width;
    mOptions.height = height;
  }

  void HoldKeyboardFocus(bool hold) override;
  bool HasKeyboardFocus() const override;
  // Whether the X keyboard focus is on this window now, asked of the server.
  bool HoldsXFocus() const;
  // An XEmbed message from the embedder of an embedded window.
  void HandleXEmbed(const XClientMessageEvent& message);
  ::Window FocusReturnTarget() const;

private:
  // An embedded window is an XEmbed client too: hosts that embed by the protocol look for this property on
  // the window that appears in theirs, and map or unmap it as its flag says.
  void StoreXEmbedInfo(bool mapped);
  void SendXEmbed(::Window to, long opcode);
  // A window in another program's window takes typed keys only while it holds the focus: with the pointer
  // over it, the X server sends keys to the first window under the pointer that asks for them, and the ones
  // we ask for never reach the host's focused window (its shortcuts would stop working over the editor).
  // An embedder's forwarded keys come regardless: an event sent without a mask goes to the window's maker.
  long EventMask(bool holdingFocus) const {
    const long always = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                        EnterWindowMask | LeaveWindowMask | StructureNotifyMask;
    return !mInForeignWindow || holdingFocus ? always | KeyPressMask | KeyReleaseMask : always;
  }
  // The keyboard focus went elsewhere for good: an open field or menu closes.
  void LoseFocus() {
    Event lost = MakeEvent(EventType::FocusLost);
    Send(lost);
  }
  // A program's window shows within moments of its start; one that shows none in this time is left be.
  static constexpr std::chrono::milliseconds kAdoptInterval{50};
  static constexpr int kMaxAdoptLooks = 200;

  void LookForProcessWindows() {
    // Asked of the prompt, not of the id: once the prompt has ended, the id may name another process.
    const bool running = mAdoptRunning && mAdoptRunning();
    if (!running || ++mAdoptLooks > kMaxAdoptLooks || MakeProcessWindowsTransient()) {
      StopAdopting();
    }
  }

  void StopAdopting() {
    if (mAdoptTimer != 0) {
      mSystem.Loop().RemoveTimer(mAdoptTimer);
      mAdoptTimer = 0;
    }
    mAdoptRunning = nullptr;
  }

  // The top-level windows of the process (children of the root, or of a window manager's frames there)
  // that stay above no window yet are made transient for ours: a window manager keeps them above it.
  // True once the process shows a window.
  bool MakeProcessWindowsTransient() {
    Display* d = mSystem.mNative->display;
    const Atom netWmPid = mSystem.mNative->netWmPid;
    const auto owner = static_cast<::Window>(TopLevelHandle());
    if (owner == 0) {
      return owner == 0;
    }
    bool found = false;
    const auto adopt = [&](::Window w) {
      // Only shown windows: a toolkit's hidden leader window carries the process id too.
      XWindowAttributes attributes{};
      if (w == owner || WindowPid(d, w, netWmPid) != mAdoptedPid ||
          !XGetWindowAttributes(d, w, &attributes) || attributes.map_state != IsViewable) {
        return;
      }
      found = true;
      ::Window already = 0;
      if (!XGetTransientForHint(d, w, &already)) {
        XSetTransientForHint(d, w, owner);
      }
    };
    for (const ::Window top : Children(d, DefaultRootWindow(d))) {
      adopt(top);
      for (const ::Window inner : Children(d, top)) {
        adopt(inner);
      }
    }
    mSystem.RequestsSent();
    return found;
  }

  static std::vector<::Window> Children(Display* d, ::Window parent) {
    ::Window root = 0;
    ::Window up = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    std::vector<::Window> list;
    if (XQueryTree(d, parent, &root, &up, &children, &count) && children != nullptr) {
      list.assign(children, children + count);
    }
    if (children != nullptr) {
      XFree(children);
    }
    return list;
  }

  static long WindowPid(Display* d, ::Window w, Atom netWmPid) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(d, w, netWmPid, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) ==
            Success &&
        type == XA_CARDINAL && format == 32 && items == 1 && data != nullptr) {
      pid = *reinterpret_cast<const long*>(data);
    }
    if (data != nullptr) {
      XFree(data);
    }
    return pid;
  }

  // The title as UTF-8 for window managers that read it, and as it is in the plain title property.
  void StoreTitle() {
    Display* d = mSystem.mNative->display;
    const auto* bytes = reinterpret_cast<const unsigned char*>(mOptions.title.c_str());
    const int length = static_cast<int>(mOptions.title.size());
    XChangeProperty(d, mId, mSystem.mNative->netWmName, mSystem.mNative->utf8String, 8, PropModeReplace,
                    bytes, length);
    XChangeProperty(d, mId, XA_WM_NAME, XA_STRING, 8, PropModeReplace, bytes, length);
  }

  // The layer draws a top-level window at one size only and never follows a size chosen by the user or a
  // window manager: the smallest and largest sizes published are that size, so that maximising or dragging
  // an edge cannot show black beyond the frame. The position goes with them once the program chose it.
  void StoreSizeHints() {
    XSizeHints* hints = XAllocSizeHints();
    if (!hints) {
      return;
    }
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
    XSetWMNormalHints(mSystem.mNative->display, mId, hints);
    XFree(hints);
  }

  // What a window manager, a taskbar or a session tool reads to know the window: the program's class,
  // the process and machine it runs on, that it takes keyboard focus, and whether it is a dialog.
  void StoreWindowManagerFacts() {
    Display* d = mSystem.mNative->display;
    std::string instance = mSystem.ProgramName();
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
    if (gethostname(host, sizeof host - 1) == 0) {
      XChangeProperty(d, mId, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(host), static_cast<int>(std::strlen(host)));
    }
    const long pid = static_cast<long>(getpid());
    XChangeProperty(d, mId, mSystem.mNative->netWmPid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);

    const Atom type = mOptions.kind == WindowKind::Dialog ? mSystem.mNative->netWmWindowTypeDialog
                                                          : mSystem.mNative->netWmWindowTypeNormal;
    XChangeProperty(d, mId, mSystem.mNative->netWmWindowType, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&type), 1);
    // The layer's dialogs run modally for their owner: a window manager then sends the focus to the
    // dialog when the blocked owner is clicked, instead of to a window that takes no input.
    if (mOptions.kind == WindowKind::Dialog && mOptions.owner != nullptr) {
      const Atom modal = mSystem.mNative->netWmStateModal;
      XChangeProperty(d, mId, mSystem.mNative->netWmState, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&modal), 1);
    }
  }

  // A dialog opens centred over the window that owns it (kept on the screen), not wherever a window
  // manager, or none, would put a new window.
  void PlaceOverOwner() {
    const auto* owner = dynamic_cast<const X11Window*>(mOptions.owner);
    if (!owner || !owner->mId || !owner->mVisible) {
      return;
    }
    Display* d = mSystem.mNative->display;
    const ::Window root = DefaultRootWindow(d);
    int ownerX = 0;
    int ownerY = 0;
    ::Window child = 0;
    if (!XTranslateCoordinates(d, owner->mId, root, 0, 0, &ownerX, &ownerY, &child)) {
      return;
    }
    const int screen = DefaultScreen(d);
    const int x = std::clamp(ownerX + (owner->Width() - Width()) / 2, 0,
                             std::max(0, DisplayWidth(d, screen) - Width()));
    const int y = std::clamp(ownerY + (owner->Height() - Height()) / 2, 0,
                             std::max(0, DisplayHeight(d, screen) - Height()));
    mPlacedAt = {x, y};
    StoreSizeHints();
    XMoveWindow(d, mId, x, y);
  }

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
  std::optional<std::pair<int, int>> mPlacedAt; // where PlaceOverOwner put the window, if it did
  int mAdoptedPid = 0;
  std::function<bool()> mAdoptRunning; // whether the prompt whose program is looked for is still open
  int mAdoptLooks = 0;
  TimerId mAdoptTimer = 0;
};

// --- embedded windows: XEmbed and the keyboard focus -------------------------------------------------------

void X11Window::StoreXEmbedInfo(bool mapped) {
  const long info[2] = {static_cast<long>(kXEmbedVersion), static_cast<long>(mapped ? kXEmbedMapped : 0)};
  XChangeProperty(mSystem.mNative->display, mId, mSystem.mNative->xembedInfo, mSystem.mNative->xembedInfo, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(info), 2);
}

void X11Window::SendXEmbed(::Window to, long opcode) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = to;
  e.xclient.message_type = mSystem.mNative->xembed;
  e.xclient.format = 32;
  e.xclient.data.l[0] = CurrentTime;
  e.xclient.data.l[1] = opcode;
  XSendEvent(mSystem.mNative->display, to, False, NoEventMask, &e);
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
  Display* d = mSystem.mNative->display;
  ::Window current = 0;
  int revert = 0;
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
  Display* d = mSystem.mNative->display;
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
  XGetInputFocus(mSystem.mNative->display, &current, &revert);
  return current == mId;
}

bool X11Window::HasKeyboardFocus() const {
  if (!mId || !mOptions.parent) {
    return true;
  }
  return HoldsXFocus() || mXEmbedFocused;
}

X11System::X11System() : mNative(std::make_unique<Native>()), mLoop(std::make_unique<X11Loop>(*this)) {}

std::unique_ptr<X11System> X11System::Open(const char* displayName) {
  Display* display = XOpenDisplay(displayName);
  if (!display) {
    return nullptr;
  }
  std::unique_ptr<X11System> system(new X11System());
  system->mNative->display = display;
  AdoptDisplay(display);
  // Every atom the backend uses, in one round trip.
  Native& n = *system->mNative;
  const std::array<std::pair<const char*, Atom*>, 14> atoms{{
      {"WM_DELETE_WINDOW", &n.atoms.wmDeleteWindow},
      {"WM_PROTOCOLS", &n.wmProtocols},
      {"WM_STATE", &n.wmState},
      {"_NET_ACTIVE_WINDOW", &n.netActiveWindow},
      {"_NET_WM_NAME", &n.netWmName},
      {"UTF8_STRING", &n.utf8String},
      {"_XEMBED", &n.xembed},
      {"_XEMBED_INFO", &n.xembedInfo},
      {"_NET_WM_PID", &n.netWmPid},
      {"_NET_WM_WINDOW_TYPE", &n.netWmWindowType},
      {"_NET_WM_WINDOW_TYPE_NORMAL", &n.netWmWindowTypeNormal},
      {"_NET_WM_WINDOW_TYPE_DIALOG", &n.netWmWindowTypeDialog},
      {"_NET_WM_STATE", &n.netWmState},
      {"_NET_WM_STATE_MODAL", &n.netWmStateModal},
  }};
  std::array<char*, atoms.size()> names{};
  std::array<Atom, atoms.size()> values{};
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    names[i] = const_cast<char*>(atoms[i].first);
  }
  XInternAtoms(display, names.data(), static_cast<int>(names.size()), False, values.data());
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    *atoms[i].second = values[i];
  }
  return system;
}

X11System::~X11System() {
  DetachFromExternalLoop();
  if (mNative->display) {
    XCloseDisplay(mNative->display);
    ReleaseDisplay(mNative->display);
  }
}

std::unique_ptr<Window> X11System::CreateWindow(const WindowOptions& options) {
  return std::make_unique<X11Window>(*this, options);
}

RunLoop& X11System::Loop() {
  return *mLoop;
}

void X11System::SetProgramName(std::string name) {
  mProgramName = std::move(name);
}

std::string X11System::ProgramName() const {
  // The name the program was started by stands in for one never given.
  return mProgramName.empty() ? std::string(program_invocation_short_name) : mProgramName;
}

int X11System::ConnectionFd() const {
  return ConnectionNumber(mNative->display);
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
      continue;
    }
    X11Window& window = *it->second;
    if (xe.type == ClientMessage && xe.xclient.message_type == mNative->xembed) {
      window.HandleXEmbed(xe.xclient);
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

void X11System::TimersChanged() {
  // Inside a dispatch the host's timer is armed once at its end.
  if (mExternal != nullptr && mDispatchDepth == 0) {
    ArmHostTimer();
  }
}

void X11System::Deliver(X11Window& window, unsigned long time, Event& e) {
  switch (e.type) {
  case EventType::Expose: {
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

void X11System::Turn(int timeoutMs) {
  Display* d = mNative->display;
  FlushRequests();
  int timeout = timeoutMs;
  if (XEventsQueued(d, QueuedAlready) > 0 || AnyPosted()) {
    timeout = 0;
  } else if (const TimePoint next = mLoop->NextDue(); next != TimePoint::max()) {
    // Rounded up: waking a little before the timer is due would only spin until it is.
    const auto untilTimer = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
    const long long capped = std::max(0LL, static_cast<long long>(untilTimer));
    timeout = timeout < 0 ? static_cast<int>(std::min<long long>(capped, 1LL << 30))
                          : static_cast<int>(std::min<long long>(capped, timeout));
  }
  pollfd connection{ConnectionNumber(d), POLLIN, 0};
  mLoop->Watches().WaitAndDispatch({&connection, 1}, timeout);
  ++mTurns;
  DispatchPending(connection.revents != 0, Clock::now());
}

void X11System::ProcessPending(std::chrono::milliseconds wait) {
  Turn(static_cast<int>(std::clamp<long long>(wait.count(), 0, 1LL << 30)));
}

void X11System::Run() {
  mQuit = false;
  while (!mQuit) {
    Turn(-1);
  }
}

void X11System::Quit() {
  mQuit = true;
}

bool X11System::AttachToExternalLoop(ExternalLoop& loop) {
  DetachFromExternalLoop();
  if (!loop.WatchFd(ConnectionFd(), [this] { DispatchPending(true, Clock::now()); })) {
    return false;
  }
  mExternal = &loop;
  WatchesChanged();
  ArmHostTimer();
  return true;
}

void X11System::WatchesChanged() {
  if (mExternal == nullptr) {
    return;
  }
  const std::vector<int> wanted = mLoop->Watches().Fds();
  for (const int fd : std::vector(mHostFds)) {
    if (std::find(wanted.begin(), wanted.end(), fd) == wanted.end()) {
      mExternal->UnwatchFd(fd);
      std::erase(mHostFds, fd);
    }
  }
  bool missing = false;
  for (const int fd : wanted) {
    if (std::find(mHostFds.begin(), mHostFds.end(), fd) != mHostFds.end()) {
      continue;
    }
    if (fd != ConnectionFd() && mExternal->WatchFd(fd, [this] { HostWatchReady(); })) {
      mHostFds.push_back(fd);
    } else {
      missing = true;
    }
  }
  mHostMissesWatches = missing;
  if (mDispatchDepth == 0) {
    ArmHostTimer();
  }
}

void X11System::HostWatchReady() {
  mLoop->Watches().WaitAndDispatch({}, 0);
  // What the callbacks asked of the server and the timers they added are served as after any dispatch.
  DispatchPending(false, Clock::now());
}

void X11System::UnwatchHostFds() {
  for (const int fd : mHostFds) {
    mExternal->UnwatchFd(fd);
  }
  mHostFds.clear();
  mHostMissesWatches = false;
}

void X11System::HostTick() {
  mHostTimerNext = Clock::now() + mHostTimerInterval;
  // The host wakes us on its own schedule; watched descriptors get a look on each tick. A timer due before
  // the middle of the next tick fires now: the host's ticks and our timers run at nearly the same rate,
  // and waiting for a strictly later tick would drop every other frame when the host ticks a little early.
  mLoop->Watches().WaitAndDispatch({}, 0);
  DispatchPending(false, Clock::now() + kHostTimerInterval / 2);
}

void X11System::ArmHostTimer() {
  const TimePoint now = Clock::now();
  TimePoint next = mLoop->NextDue();
  if (mHostMissesWatches) {
    next = std::min(next, now + kHostTimerInterval);
  }
  if (next == TimePoint::max()) {
    StopHostTimer();
    return;
  }
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - now);
  const auto interval = std::max(wait, std::chrono::milliseconds(1));
  if (mHostTimerInterval.count() > 0) {
    // The running timer's next tick, or the one after it, serves the next due timer: a frame comes at most
    // one tick late, and a host whose ticks wander does not make us register again on every frame.
    const auto drift = mHostTimerNext > next ? mHostTimerNext - next : next - mHostTimerNext;
    if (drift <= kHostTimerInterval) {
      return;
    }
  }
  mHostTimerInterval =
      mExternal->StartTimer(interval, [this] { HostTick(); }) ? interval : std::chrono::milliseconds(0);
  mHostTimerNext = now + interval;
}

void X11System::StopHostTimer() {
  if (mExternal != nullptr && mHostTimerInterval.count() > 0) {
    mExternal->StopTimer();
  }
  mHostTimerInterval = std::chrono::milliseconds(0);
}

void X11System::DetachFromExternalLoop() {
  if (mExternal) {
    StopHostTimer();
    UnwatchHostFds();
    mExternal->UnwatchFd(ConnectionFd());
    mExternal = nullptr;
  }
}

std::vector<std::uint32_t> X11System::CaptureWindow(const Window& window, int& width, int& height) const {
  std::vector<std::uint32_t> out;
  width = height = 0;
  Display* d = mNative->display;
  const auto id = static_cast<::Window>(window.NativeHandle());
  XWindowAttributes attributes;
  if (!id || !XGetWindowAttributes(d, id, &attributes) || attributes.map_state != IsViewable) {
    return out;
  }
  XImage* image = XGetImage(d, id, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!image) {
    return out;
  }
  width = attributes.width;
  height = attributes.height;
  out.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      out[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
          static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
    }
  }
  XDestroyImage(image);
  return out;
}

} // namespace platform
