#pragma once

// What the standalone program's main window needs from X11 that the window layer does not offer:
// placing a child window inside its parent, bringing a top-level window to the front, and changing a
// top-level window's title after it was made. They
// go through a connection of their own (window ids are the server's, not the connection's), whose X
// errors are ignored rather than ending the program. At most one helper at a time. UI thread.

#include <cstdint>
#include <memory>
#include <string>

namespace iplug {

class X11Helper {
public:
  // Null when the display cannot be opened.
  [[nodiscard]] static std::unique_ptr<X11Helper> Open();
  ~X11Helper();
  X11Helper(const X11Helper&) = delete;
  X11Helper& operator=(const X11Helper&) = delete;

  // Waits (up to a second) for the server to know a window just created on another connection.
  void MoveWindow(std::uintptr_t window, int x, int y);
  // Maps and raises the window and asks a window manager, if any, to activate it.
  void Raise(std::uintptr_t window);
  // Sets the window's title (UTF-8; the plain title property gets it as it is).
  void SetTitle(std::uintptr_t window, const std::string& title);

private:
  X11Helper() = default;
  struct Native;
  std::unique_ptr<Native> mNative;
};

} // namespace iplug
