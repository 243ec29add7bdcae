// The driver's body on the window layer: the object the plug-in owns while its editor is open, the 16 ms
// timer that ticks the step runner on the editor window's loop (also inside nested modal loops), the window
// filter that keeps real mouse input away from the editor during a run, and `LinuxInput`, which turns the
// runner's input actions into events sent synchronously to the editor window. UI thread only.
#pragma once

#include "framework/platform/keyboard.h"
#include "framework/platform/run_loop.h"
#include "uidriver/driver_config.h"
#include "uidriver/runner.h"

#include <functional>
#include <memory>

namespace platform {
class Window;
struct Event;
} // namespace platform

namespace mwui {

// Timer and filter identifier of the driver.
constexpr int kDriverId = 0x4D57;

class LinuxInput final : public Input {
public:
  LinuxInput(platform::Window& window, std::function<float()> uiScale, const bool* hostClosed);

  void Hover(float x, float y) override;
  void ButtonDown(std::int32_t button, float x, float y, std::int32_t clicks) override;
  void DragMove(std::int32_t button, float x, float y) override;
  void ButtonUp(std::int32_t button, float x, float y, std::int32_t clicks) override;
  void Wheel(float x, float y, double dy) override;
  bool Key(const KeyCombo& combination, std::string& detail) override;
  void Type(const std::string& text) override;
  bool CanCapture(std::string& detail) override;
  void CloseHostWindow() override;
  void CancelModals() override;
  bool IsModalOpen() override;
  bool IsNativeMenuOpen() override;
  std::int32_t ChooseNativeMenuItem(const std::string& item, std::string& detail) override;
  void CancelNativeMenu() override;
  std::string EnvironmentJson() override;
  bool IsHostClosed() override { return *hostClosed; }

  // Puts back the keyboard state saved by a key that is still being sent further up the stack.
  void RestoreKeyboard();

private:
  void SendMouse(platform::Event event, float x, float y);
  [[nodiscard]] float Scale() const;

  platform::Window& window;
  std::function<float()> uiScale;
  const bool* hostClosed;
  platform::KeyboardState::Table savedKeyboard{};
  bool keyboardSaved = false;
};

// Wheel notches as the layer delivers them: the delta in 120ths of a notch, rounded halves away from zero,
// kept to its low 16 bits as a signed number (huge inputs wrap instead of overflowing).
[[nodiscard]] float WheelNotchesFor(double dy);

struct LinuxHost;

class LinuxDriver final : public Driver {
public:
  LinuxDriver(const DriverConfig& config, platform::Window& window, std::unique_ptr<Port> port,
              ScriptPaths paths, RunnerSettings settings);
  ~LinuxDriver() override;
  LinuxDriver(const LinuxDriver&) = delete;
  LinuxDriver& operator=(const LinuxDriver&) = delete;

private:
  LinuxHost* host;
};

// True while the driver's filter swallows real mouse input.
[[nodiscard]] bool IsDroppingRealMouse();

} // namespace mwui
