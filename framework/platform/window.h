// One window interface for every backend. A window delivers its events through a chain of filters (the
// newest first, each may swallow the event) to its handler; `Send` is synchronous, `Post` queues the
// event for the loop. Top-level windows are listed in the registry with their kind, owner and
// visibility. UI thread only.
#pragma once

#include "framework/platform/event.h"
#include "framework/platform/run_loop.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace platform {

enum class WindowKind { Editor, Main, PopupMenu, Dialog };

class Window;

// An entry of the registry of top-level windows that the automation driver walks.
class TopLevel {
public:
  virtual ~TopLevel() = default;
  virtual WindowKind Kind() const = 0;
  // The window that owns this one (a menu's or a dialog's editor), or null.
  virtual const TopLevel* Owner() const = 0;
  virtual bool IsVisible() const = 0;
  virtual std::string Title() const = 0;
  // Closes the window as its own cancel key would (Esc on a menu, Cancel on a dialog).
  virtual void Cancel() = 0;
  // The owner is being destroyed: forget it, and end whatever would otherwise outlive it.
  virtual void OwnerClosing() = 0;
};

// A popup menu shown by the layer; the driver reads and chooses its items through this.
class MenuWindow : public TopLevel {
public:
  WindowKind Kind() const override { return WindowKind::PopupMenu; }
  virtual std::vector<std::string> ItemTexts() const = 0;
  // Chooses the enabled item with exactly this text; false with the reason in `detail` otherwise.
  [[nodiscard]] virtual bool ChooseItem(const std::string& text, std::string& detail) = 0;
};

// Process-wide list of the layer's top-level windows, in creation order. UI thread only.
class WindowRegistry {
public:
  static WindowRegistry& Instance();
  void Add(TopLevel* window);
  void Remove(TopLevel* window);
  const std::vector<TopLevel*>& List() const { return mWindows; }
  // True when `window` is `root` or owned by it, directly or through its owners.
  static bool IsOwnedBy(const TopLevel* window, const TopLevel* root);
  // Tells every window owned by `owner` that the owner is going away.
  void NotifyOwnerClosing(const TopLevel* owner);
  // What holds `owner` was hidden (a host's plug-in window closed by hiding it): every window `owner` owns
  // is cancelled, so that no prompt waits, unseen, for an owner that may never show again.
  void NotifyOwnerHidden(const TopLevel* owner);

  // Modal prompts, innermost last. While one runs, only it and the windows it owns take pointer, wheel
  // and key input; every other window still paints and its timers still fire. A prompt started on a loop
  // (`scope`) keeps input only from the windows of that loop: a host may show the editors of several
  // instances, each with its own loop, and a prompt of one leaves the others alone. Null: every window.
  void BeginModal(const TopLevel* modal, const RunLoop* scope = nullptr);
  void EndModal(const TopLevel* modal);
  // `loop`: the loop that serves the window (null: every modal prompt counts).
  [[nodiscard]] bool AcceptsInput(const TopLevel* window, const RunLoop* loop = nullptr) const;
  // The modal prompt that keeps input from `window` now, or null when it takes input.
  [[nodiscard]] const TopLevel* BlockingModal(const TopLevel* window, const RunLoop* loop = nullptr) const;

private:
  // Tells each window that `owner` owns directly, and that is still listed when its turn comes.
  void TellOwnedWindows(const TopLevel* owner, const std::function<void(TopLevel&)>& tell);

  struct Modal {
    const TopLevel* window;
    const RunLoop* scope;
  };
  std::vector<TopLevel*> mWindows;
  std::vector<Modal> mModals;
};

// Makes `modal` the innermost modal prompt for the scope's lifetime. UI thread.
class ModalScope {
public:
  explicit ModalScope(const TopLevel* modal) : mModal(modal) {
    WindowRegistry::Instance().BeginModal(mModal);
  }
  ~ModalScope() { WindowRegistry::Instance().EndModal(mModal); }
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;

private:
  const TopLevel* mModal;
};

// Pointer, wheel, key and text events: the ones a modal prompt keeps from the other windows.
[[nodiscard]] bool IsInputEvent(EventType type);

// A rectangle of a window's frame in physical pixels.
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct WindowOptions {
  int width = 100; // physical pixels
  int height = 100;
  std::uintptr_t parent = 0; // native parent window (a host's window) or 0 for a top-level window
  WindowKind kind = WindowKind::Editor;
  std::string title;
  const TopLevel* owner = nullptr;
};

class Window : public TopLevel {
public:
  using Handler = std::function<bool(const Event&)>;         // true when the event was used
  using Filter = std::function<bool(Window&, const Event&)>; // true swallows the event

  explicit Window(const WindowOptions& options);
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Creates the native window (hidden). False when the backend cannot.
  [[nodiscard]] virtual bool Realize() = 0;
  // Shows the window; on a display, a dialog with an owner opens centred over it.
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual void SetSize(int width, int height) = 0;
  // Places the window at (x, y) of its parent (of the screen for a top-level window), physical pixels.
  virtual void SetPosition(int x, int y) = 0;
  // Shows a top-level window in front of the others and asks a window manager, if any, to activate it.
  virtual void Raise() = 0;
  // Changes the title (UTF-8).
  virtual void SetTitle(const std::string& title) { mOptions.title = title; }
  // Copies the `area` of a frame (premultiplied ARGB32, native order, `width` x `height`) to the screen;
  // the rest of the window keeps what the frames before showed. The area is clamped to the frame.
  virtual void Present(const unsigned char* pixels, int width, int height, int stride, PixelRect area) = 0;
  void Present(const unsigned char* pixels, int width, int height, int stride) {
    Present(pixels, width, height, stride, PixelRect{0, 0, width, height});
  }
  virtual std::uintptr_t NativeHandle() const = 0;
  // The native id of the top-level window that holds this one (itself when it is one; a host's window for
  // an embedded editor), for a prompt to stay above; 0 when the backend has none.
  virtual std::uintptr_t TopLevelHandle() const { return NativeHandle(); }
  // Keeps the windows that process `pid` (a prompt's program) shows above this window's top-level window,
  // for programs that do not take that window from their arguments; looks for them while `running` says
  // the prompt is open (once it has ended, the id may name another process), for a few seconds at most.
  virtual void KeepWindowsOfProcessAbove(int pid, std::function<bool()> running) {
    (void)pid;
    (void)running;
  }
  // The loop that serves this window's events and timers.
  virtual RunLoop& Loop() const = 0;
  // Takes the keyboard focus for a window embedded in another program's window while it needs keys (again
  // when asked again while held), and gives it back to where it was when `hold` turns false. Top-level
  // windows follow the desktop's focus.
  virtual void HoldKeyboardFocus(bool /*hold*/) {}
  // Whether keys typed now come to this window (the X focus, or the focus an embedder handed over); true
  // where the window system cannot tell. Main thread.
  [[nodiscard]] virtual bool HasKeyboardFocus() const { return true; }
  // Hides the pointer over the window while a control is dragged.
  virtual void SetCursorVisible(bool visible) { mCursorVisible = visible; }
  bool IsCursorVisible() const { return mCursorVisible; }

  int Width() const { return mOptions.width; }
  int Height() const { return mOptions.height; }

  WindowKind Kind() const override { return mOptions.kind; }
  const TopLevel* Owner() const override { return mOptions.owner; }
  std::string Title() const override { return mOptions.title; }
  bool IsVisible() const override { return mVisible; }
  // Whether what the window presents can be seen: it is shown, and so is what holds it (a host may close
  // the window that holds an embedded one by only hiding it). When it can be seen again after it could
  // not, the window gets an Expose of its whole area.
  virtual bool CanBeSeen() const { return mVisible; }
  void Cancel() override;
  void OwnerClosing() override { mOptions.owner = nullptr; }

  void SetHandler(Handler handler) { mHandler = std::move(handler); }
  // `evenWhileModal`: the filter also sees the input that a modal prompt keeps from the window (for a
  // program's own quit key, say); the handler and the other filters never do.
  int AddFilter(Filter filter, bool evenWhileModal = false);
  void RemoveFilter(int id);
  // Runs the event through the filters and the handler now; true when something used it. Input events
  // reach only the filters that ask for them while a modal prompt that this window does not own runs.
  bool Send(const Event& event);
  void Post(const Event& event) { mPosted.push_back(event); }
  bool HasPosted() const { return !mPosted.empty(); }
  // Delivers the events posted so far; true when there were any.
  bool DeliverPosted();

protected:
  WindowOptions mOptions;
  bool mVisible = false;
  bool mCursorVisible = true;

private:
  struct FilterEntry {
    int id;
    Filter filter;
    bool evenWhileModal;
  };
  Handler mHandler;
  std::vector<FilterEntry> mFilters;
  int mNextFilterId = 1;
  std::deque<Event> mPosted;
};

} // namespace platform
