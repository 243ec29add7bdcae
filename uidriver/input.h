// The driver's only way to touch the user interface apart from the port: synthetic input delivered
// synchronously to the editor window, menus and modal dialogs of the window layer, and the host window's
// state. Coordinates are port coordinates. UI thread only.
#pragma once

#include "uidriver/script.h"

#include <cstdint>
#include <string>

namespace mwui {

enum MouseButton : std::int32_t { kButtonLeft = 0, kButtonRight = 1 };

// Status of `Input::ChooseNativeMenuItem`.
enum NativeMenuStatus : std::int32_t { kNoNativeMenu = 0, kNativeMenuFailed = 1, kNativeMenuChosen = 3 };

class Input {
public:
  virtual ~Input() = default;
  virtual void Hover(float x, float y) = 0;
  virtual void ButtonDown(std::int32_t button, float x, float y, std::int32_t clicks) = 0;
  virtual void DragMove(std::int32_t button, float x, float y) = 0;
  virtual void ButtonUp(std::int32_t button, float x, float y, std::int32_t clicks) = 0;
  // dy in wheel notches; positive turns away from the user.
  virtual void Wheel(float x, float y, double dy) = 0;
  // Presses and releases one key; on success `detail` says where it went, else why it could not be sent.
  [[nodiscard]] virtual bool Key(const KeyCombo& combination, std::string& detail) = 0;
  virtual void Type(const std::string& text) = 0;
  [[nodiscard]] virtual bool CanCapture(std::string& detail) = 0;
  virtual void CloseHostWindow() = 0;
  virtual void CancelModals() = 0;
  // A modal dialog that belongs to the editor is open (a prompt started by the running step).
  [[nodiscard]] virtual bool IsModalOpen() = 0;
  [[nodiscard]] virtual bool IsNativeMenuOpen() = 0;
  [[nodiscard]] virtual std::int32_t ChooseNativeMenuItem(const std::string& item, std::string& detail) = 0;
  virtual void CancelNativeMenu() = 0;
  // JSON members (no braces) describing the input environment, for the first results line.
  [[nodiscard]] virtual std::string EnvironmentJson() = 0;
  [[nodiscard]] virtual bool IsHostClosed() = 0;
};

// The running driver, owned by the plug-in while its editor is open.
class Driver {
public:
  virtual ~Driver() = default;
};

} // namespace mwui
