/*
 * Keeps the process-wide list of top-level windows and the stack of modal prompts, and carries
 * each window's events through its filters to its handler. A Window joins the list on construction
 * only when it has no native parent, and on destruction first tells the windows it owns, then
 * leaves the list. Send asks the registry whether a modal prompt blocks input to this window on
 * its loop, and DeliverPosted drains the posted queue through Send.
 */
#include "framework/platform/window.h"

#include <algorithm>

namespace platform {

WindowRegistry& WindowRegistry::Instance() {
  static WindowRegistry registry;
  return registry;
}

// Adding a window that is already listed does nothing, so each window appears at most once.
void WindowRegistry::Add(TopLevel* window) {
  if (std::find(mWindows.begin(), mWindows.end(), window) == mWindows.end()) {
    mWindows.push_back(window);
  }
}

void WindowRegistry::Remove(TopLevel* window) {
  std::erase(mWindows, window);
}

// A chain deeper than 64 owners reads as not owned, the same as a chain that never reaches `root`.
bool WindowRegistry::IsOwnedBy(const TopLevel* window, const TopLevel* root) {
  // Bounded walk: an owner cycle must not hang the driver.
  for (int depth = 0; window && depth < 64; ++depth) {
    if (window == root) {
      return true;
    }
    window = window->Owner();
  }
  return false;
}

void WindowRegistry::NotifyOwnerClosing(const TopLevel* owner) {
  TellOwnedWindows(owner, [](TopLevel& window) { window.OwnerClosing(); });
}

void WindowRegistry::NotifyOwnerHidden(const TopLevel* owner) {
  TellOwnedWindows(owner, [](TopLevel& window) { window.Cancel(); });
}

// Only direct ownership counts here; the check against the live list skips a window that an
// earlier tell has already removed.
void WindowRegistry::TellOwnedWindows(const TopLevel* owner, const std::function<void(TopLevel&)>& tell) {
  // Copy: a window told may close and leave the registry.
  const std::vector<TopLevel*> windows = mWindows;
  for (TopLevel* window : windows) {
    if (window != owner && window->Owner() == owner &&
        std::find(mWindows.begin(), mWindows.end(), window) != mWindows.end()) {
      tell(*window);
    }
  }
}

void WindowRegistry::BeginModal(const TopLevel* modal, const RunLoop* scope) {
  mModals.push_back(Modal{modal, scope});
}

// The search starts from the innermost end, so only the latest entry for this window goes; an
// EndModal with no matching entry does nothing.
void WindowRegistry::EndModal(const TopLevel* modal) {
  const auto it =
      std::find_if(mModals.rbegin(), mModals.rend(), [modal](const Modal& m) { return m.window == modal; });
  if (it != mModals.rend()) {
    mModals.erase(std::next(it).base());
  }
}

bool WindowRegistry::AcceptsInput(const TopLevel* window, const RunLoop* loop) const {
  return BlockingModal(window, loop) == nullptr;
}

// The innermost prompt whose scope applies decides alone. With modals [A (no scope), B (loop 1)]
// and a window on loop 2, B is skipped and A decides; for a window on loop 1, B decides and A is
// never looked at.
const TopLevel* WindowRegistry::BlockingModal(const TopLevel* window, const RunLoop* loop) const {
  for (auto it = mModals.rbegin(); it != mModals.rend(); ++it) {
    if (it->scope == nullptr || loop == nullptr || it->scope == loop) {
      return IsOwnedBy(window, it->window) ? nullptr : it->window;
    }
  }
  return nullptr;
}

bool IsInputEvent(EventType type) {
  switch (type) {
  case EventType::MouseDown:
  case EventType::MouseUp:
  case EventType::MouseMove:
  case EventType::Wheel:
  case EventType::KeyDown:
  case EventType::KeyUp:
  case EventType::Char:
  case EventType::TouchCancel:
    return true;
  case EventType::MouseLeave: // news of where the pointer is not, and of the focus: never held back
  case EventType::FocusLost:
  case EventType::Expose:
  case EventType::Configure:
  case EventType::Close:
  case EventType::Timer:
  case EventType::User:
    return false;
  }
  return false;
}

Window::Window(const WindowOptions& options) : mOptions(options) {
  if (mOptions.parent == 0) {
    WindowRegistry::Instance().Add(this);
  }
}

// Owned windows hear OwnerClosing while this window is still listed, and only then does it leave
// the list.
Window::~Window() {
  WindowRegistry::Instance().NotifyOwnerClosing(this);
  WindowRegistry::Instance().Remove(this);
}

void Window::Cancel() {
  Event e;
  e.type = EventType::Close;
  Send(e);
}

int Window::AddFilter(Filter filter, bool evenWhileModal) {
  const int id = mNextFilterId++;
  mFilters.push_back({id, std::move(filter), evenWhileModal});
  return id;
}

void Window::RemoveFilter(int id) {
  std::erase_if(mFilters, [id](const FilterEntry& e) { return e.id == id; });
}

// Filters run newest first. A blocked input event reaches only the filters added with
// evenWhileModal, and never the handler.
bool Window::Send(const Event& event) {
  const bool blocked = IsInputEvent(event.type) && !WindowRegistry::Instance().AcceptsInput(this, &Loop());
  // Copy: a filter may remove itself or others while it runs.
  const auto filters = mFilters;
  for (auto it = filters.rbegin(); it != filters.rend(); ++it) {
    if ((!blocked || it->evenWhileModal) && it->filter(*this, event)) {
      return true;
    }
  }
  return !blocked && mHandler ? mHandler(event) : false;
}

// An event that a handler posts during the drain is delivered in this same call, because the loop
// runs until the queue is empty.
bool Window::DeliverPosted() {
  if (mPosted.empty()) {
    return false;
  }
  while (!mPosted.empty()) {
    const Event e = mPosted.front();
    mPosted.pop_front();
    Send(e);
  }
  return true;
}

} // namespace platform
