// A backend: makes windows and owns the loop that serves them. UI thread only.
#pragma once

#include "framework/platform/run_loop.h"
#include "framework/platform/window.h"

#include <memory>

namespace platform {

class WindowSystem {
public:
  virtual ~WindowSystem() = default;
  // Null when the backend cannot make the window.
  [[nodiscard]] virtual std::unique_ptr<Window> CreateWindow(const WindowOptions& options) = 0;
  virtual RunLoop& Loop() = 0;
  // Physical pixels per logical pixel of the screen.
  virtual float ScreenScale() const { return 1.f; }
};

} // namespace platform
