// The editor view: the plug-in's editor window as a child of the host's window, served by the host's
// run loop through the window layer's external-loop hooks.
#include "framework/vst3/iplug_vst3_view.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "framework/graphics/editor_window.h"
#include "framework/graphics/igraphics.h"
#include "framework/platform/keyboard.h"
#include "framework/platform/window.h"
#include "framework/platform/x11_system.h"
#include "framework/vst3/iplug_vst3.h"

namespace iplug {

using namespace Steinberg;

namespace {

// A callback object the host's run loop holds; part of its owner, so the host's references own nothing.
template <typename Interface>
class LoopCallback : public Interface {
public:
  tresult queryInterface(const TUID interfaceId, void** obj) noexcept override {
    if (obj == nullptr) {
      return kInvalidArgument;
    }
    if (FUnknown::iid.matches(interfaceId) || Interface::iid.matches(interfaceId)) {
      *obj = this;
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 addRef() noexcept override { return 1; }
  uint32 release() noexcept override { return 1; }

  std::function<void()> action;

protected:
  ~LoopCallback() = default;
};

class FdCallback final : public LoopCallback<Linux::IEventHandler> {
public:
  void onFDIsSet(Linux::FileDescriptor) noexcept override {
    // A copy: the action may unwatch its own descriptor, which replaces or clears it.
    if (const std::function<void()> run = action) {
      run();
    }
  }
};

class TimerCallback final : public LoopCallback<Linux::ITimerHandler> {
public:
  void onTimer() noexcept override {
    if (action) {
      action();
    }
  }
};

} // namespace

// The host's IRunLoop as the window layer's external loop: watched descriptors (the X connection and the
// layer's wake-up for its timer) and one timer, registered again whenever the layer asks for another
// interval (never from inside its own tick).
class IPlugVST3View::HostLoop final : public platform::ExternalLoop {
public:
  explicit HostLoop(Linux::IRunLoop& hostRunLoop) : loop(hostRunLoop) {}
  ~HostLoop() override {
    for (Watch& watch : watches) {
      Unregister(watch);
    }
    StopTimer();
  }

  bool WatchFd(int fd, std::function<void()> onReadable) override {
    Watch& watch = WatchOf(fd);
    Unregister(watch);
    watch.callback->action = std::move(onReadable);
    watch.registered = loop.registerEventHandler(watch.callback.get(), fd) == kResultOk;
    return watch.registered;
  }

  void UnwatchFd(int fd) override {
    Watch& watch = WatchOf(fd);
    Unregister(watch);
    watch.callback->action = nullptr;
  }

  bool StartTimer(std::chrono::milliseconds interval, std::function<void()> onTick) override {
    StopTimer();
    // Kept until the next replacement: a host may still be calling the replaced one.
    retiredAction = std::exchange(timerCallback.action, std::move(onTick));
    ticking =
        loop.registerTimer(&timerCallback, static_cast<Linux::TimerInterval>(interval.count())) == kResultOk;
    return ticking;
  }

  void StopTimer() override {
    if (ticking) {
      loop.unregisterTimer(&timerCallback);
      ticking = false;
    }
  }

private:
  // One host handler per descriptor (the host unregisters by handler). Kept until the loop goes: a handler
  // may unwatch its own descriptor while the host is calling it.
  struct Watch {
    int fd = -1;
    std::unique_ptr<FdCallback> callback;
    bool registered = false;
  };

  Watch& WatchOf(int fd) {
    for (Watch& watch : watches) {
      if (watch.fd == fd) {
        return watch;
      }
    }
    watches.push_back(Watch{fd, std::make_unique<FdCallback>(), false});
    return watches.back();
  }

  void Unregister(Watch& watch) {
    if (watch.registered) {
      loop.unregisterEventHandler(watch.callback.get());
      watch.registered = false;
    }
  }

  Linux::IRunLoop& loop;
  std::deque<Watch> watches; // a deque: handlers stay where the host saw them
  TimerCallback timerCallback;
  std::function<void()> retiredAction;
  bool ticking = false;
};

IPlugVST3View::IPlugVST3View(IPlugVST3& owner) : wrapper(owner) {
  wrapper.addRef();
}

IPlugVST3View::~IPlugVST3View() {
  Close();
  wrapper.release();
}

tresult IPlugVST3View::queryInterface(const TUID interfaceId, void** obj) noexcept {
  if (obj == nullptr) {
    return kInvalidArgument;
  }
  if (FUnknown::iid.matches(interfaceId) || IPlugView::iid.matches(interfaceId)) {
    *obj = static_cast<IPlugView*>(this);
    addRef();
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

uint32 IPlugVST3View::addRef() noexcept {
  return refCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32 IPlugVST3View::release() noexcept {
  const uint32 left = refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) {
    delete this;
  }
  return left;
}

tresult IPlugVST3View::isPlatformTypeSupported(FIDString type) noexcept {
  return type != nullptr && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue
                                                                                  : kResultFalse;
}

tresult IPlugVST3View::attached(void* parent, FIDString type) noexcept {
  if (parent == nullptr || isPlatformTypeSupported(type) != kResultTrue) {
    return kInvalidArgument;
  }
  if (window != nullptr) {
    return kResultFalse;
  }
  try {
    if (Open(parent)) {
      return kResultOk;
    }
  } catch (const std::bad_alloc&) {
  }
  Close();
  return kResultFalse;
}

bool IPlugVST3View::Open(void* parent) {
  void* loop = nullptr;
  if (frame == nullptr || frame->queryInterface(Linux::IRunLoop::iid.bytes, &loop) != kResultOk ||
      loop == nullptr) {
    return false;
  }
  runLoop = static_cast<Linux::IRunLoop*>(loop);
  system = platform::X11System::Open();
  if (system == nullptr) {
    return false;
  }
  Plugin& plug = wrapper.GetPlugin();
  graphics.reset(plug.MakeEditorGraphics());
  if (graphics == nullptr) {
    return false;
  }
  plug.LayoutEditor(*graphics);
  hostLoop = std::make_unique<HostLoop>(*runLoop);
  if (!system->AttachToExternalLoop(*hostLoop)) {
    return false;
  }
  igraphics::EditorWindow::Options options;
  options.parent = reinterpret_cast<std::uintptr_t>(parent);
  options.onResize = [this](int width, int height) { AskFrameToFollow(width, height); };
  options.ownerSizesWindow = true;
  window = igraphics::EditorWindow::Open(*graphics, *system, std::move(options));
  if (window == nullptr) {
    return false;
  }
  window->GetWindow().AddFilter(
      [this](platform::Window& target, const platform::Event& e) { return FilterWindowKey(target, e); });
  wrapper.EditorRunLoopOpened(*runLoop);
  idleOffered = true;
  window->Show();
  plug.AttachEditor(*graphics, *graphics);
  editorAttached = true;
  return true;
}

// Also undoes a partly done Open: every step checks what exists.
void IPlugVST3View::Close() {
  if (editorAttached) {
    wrapper.GetPlugin().DetachEditor();
    editorAttached = false;
  }
  if (idleOffered) {
    wrapper.EditorRunLoopClosed();
    idleOffered = false;
  }
  if (system != nullptr) {
    system->DetachFromExternalLoop();
  }
  hostLoop.reset();
  window.reset();
  system.reset();
  graphics.reset();
  if (runLoop != nullptr) {
    runLoop->release();
    runLoop = nullptr;
  }
}

tresult IPlugVST3View::removed() noexcept {
  if (window == nullptr) {
    return kResultFalse;
  }
  Close();
  return kResultOk;
}

tresult IPlugVST3View::onWheel(float) noexcept {
  return kResultFalse; // the editor's window receives the wheel itself
}

// A key the host hands over goes to the editor as if typed at its window; the host keeps the keys the editor
// does not use (with nothing open, most keys: the host's shortcuts go on working over the editor).
tresult IPlugVST3View::onKeyDown(char16 key, int16 keyCode, int16 modifiers) noexcept {
  const std::optional<platform::Event> press = vst3::KeyEventFromVst3(key, keyCode, modifiers, true);
  if (window == nullptr || !press) {
    return kResultFalse;
  }
  if (window->CloseOverlaysIfKeyboardLeft()) {
    return kResultFalse; // the open field or menu was left for the host's window, and is closed now
  }
  const auto now = vst3::KeyPressLedger::Clock::now();
  if (const std::optional<bool> seen = keys.HostPressSeen(press->vk, now)) {
    return *seen ? kResultTrue : kResultFalse; // the window had this press already
  }
  bool used = false;
  try {
    used = SendPastKeyFilter(*press);
    // The press may have closed the editor (a choice that ends in a prompt the host's window went with).
    if (const std::optional<platform::Event> typed = platform::TypedChar(*press);
        typed && window != nullptr) {
      used = SendPastKeyFilter(*typed) || used;
    }
    keys.HostPressHandled(press->vk, used, now);
  } catch (const std::bad_alloc&) {
  }
  return used ? kResultTrue : kResultFalse;
}

tresult IPlugVST3View::onKeyUp(char16 key, int16 keyCode, int16 modifiers) noexcept {
  const std::optional<platform::Event> release = vst3::KeyEventFromVst3(key, keyCode, modifiers, false);
  return release && keys.HostRelease(release->vk) ? kResultTrue : kResultFalse;
}

bool IPlugVST3View::SendPastKeyFilter(const platform::Event& event) {
  const platform::Event* outer = std::exchange(passThrough, &event);
  const bool used = window->GetWindow().Send(event);
  passThrough = outer;
  return used;
}

bool IPlugVST3View::FilterWindowKey(platform::Window& target, const platform::Event& event) {
  if (&event == passThrough) {
    return false;
  }
  const auto now = vst3::KeyPressLedger::Clock::now();
  switch (event.type) {
  case platform::EventType::KeyDown:
    // Only a forwarded key can be a press the host also hands over: one typed at our window never reached
    // the host.
    dropNextChar = false;
    if (!event.forwarded) {
      return false;
    }
    if (keys.WindowPressIsEcho(event.vk, now)) {
      dropNextChar = true;
      return true;
    }
    {
      // Handled here, to learn whether the editor used it: the host may hand the same press over next.
      const platform::Event* outer = std::exchange(passThrough, &event);
      const bool used = target.Send(event);
      passThrough = outer;
      keys.WindowPressHandled(event.vk, used, now);
    }
    return true;
  case platform::EventType::KeyUp:
    keys.WindowRelease(event.vk);
    return false;
  case platform::EventType::Char:
    return std::exchange(dropNextChar, false);
  default:
    return false;
  }
}

void IPlugVST3View::EditorSize(ViewRect& rect) const {
  // Physical pixels: the logical size times the draw and screen scales, as the window is made.
  int width = wrapper.GetPlugin().GetEditorWidth();
  int height = wrapper.GetPlugin().GetEditorHeight();
  float scale = 1.F;
  if (graphics != nullptr) {
    width = graphics->Width();
    height = graphics->Height();
    scale = graphics->GetDrawScale() * graphics->GetScreenScale();
  }
  rect.left = 0;
  rect.top = 0;
  rect.right = static_cast<int32>(std::ceil(static_cast<float>(width) * scale));
  rect.bottom = static_cast<int32>(std::ceil(static_cast<float>(height) * scale));
}

// The window's size, which changes only in onSize: a host that asks while it follows a resize of the
// plug-in's learns the old size, and one that never follows sees the size it made room for.
tresult IPlugVST3View::getSize(ViewRect* size) noexcept {
  if (size == nullptr) {
    return kInvalidArgument;
  }
  if (window == nullptr) {
    EditorSize(*size);
    return kResultOk;
  }
  *size = ViewRect{0, 0, window->GetWindow().Width(), window->GetWindow().Height()};
  return kResultOk;
}

// The host has made room: the window takes the editor's size. Which size is the plug-in's choice, whatever
// the host asks for.
tresult IPlugVST3View::onSize(ViewRect* newSize) noexcept {
  if (newSize == nullptr) {
    return kInvalidArgument;
  }
  if (window != nullptr) {
    window->FitWindowToEditor();
  }
  return kResultOk;
}

tresult IPlugVST3View::checkSizeConstraint(ViewRect* rect) noexcept {
  if (rect == nullptr) {
    return kInvalidArgument;
  }
  ViewRect current{};
  EditorSize(current);
  rect->right = rect->left + current.right;
  rect->bottom = rect->top + current.bottom;
  return kResultTrue;
}

tresult IPlugVST3View::onFocus(TBool) noexcept {
  return kResultOk;
}

tresult IPlugVST3View::setFrame(IPlugFrame* hostFrame) noexcept {
  frame = hostFrame;
  return kResultOk;
}

tresult IPlugVST3View::canResize() noexcept {
  return kResultFalse;
}

void IPlugVST3View::AskFrameToFollow(int width, int height) {
  if (frame == nullptr) {
    return;
  }
  ViewRect rect{0, 0, width, height};
  frame->resizeView(this, &rect);
}

} // namespace iplug
