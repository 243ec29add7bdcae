// What the automation driver needs to know of the plug-in and its editor. Implemented by the plug-in's port;
// every call comes from the driver's tick on the editor window's UI thread.
#pragma once

#include "framework/core/gesture_log.h"
#include "uidriver/script.h"

#include <string>

namespace mwui {

// A rectangle in port coordinates: the editor's logical pixels times its draw scale.
struct Rect {
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;
};

// Status of `Port::LocateMenuItem`.
enum MenuItemStatus : int { kMenuNotYet = 0, kMenuFailed = 1, kMenuFailedOther = 2, kMenuItemFound = 3 };

class Port {
public:
  virtual ~Port() = default;
  [[nodiscard]] virtual bool Locate(const Selector& selector, Rect& rect, std::string& detail) = 0;
  // Empty on success, "unsupported" when the surface or direction is not served, else an error message.
  [[nodiscard]] virtual std::string SetSurface(const std::string& name, bool open) = 0;
  [[nodiscard]] virtual const iplug::GestureLog* GetGestureLog() = 0;
  [[nodiscard]] virtual int ParamCount() = 0;
  [[nodiscard]] virtual double ParamValue(int index) = 0;
  [[nodiscard]] virtual int ParamIndex(const std::string& nameKey) = 0;
  [[nodiscard]] virtual std::string ParamName(int index) = 0;
  [[nodiscard]] virtual bool IsPopupMenuOpen() = 0;
  [[nodiscard]] virtual int LocateMenuItem(const std::string& item, Rect& rect, std::string& detail) = 0;
  [[nodiscard]] virtual bool GetTextEntry(Rect& rect, std::string& text) = 0;
  [[nodiscard]] virtual bool CapturePng(const std::string& path) = 0;
  [[nodiscard]] virtual bool CanQuit() = 0;
  virtual void Idle() = 0;
  virtual void OnScriptLoaded() = 0;
  [[nodiscard]] virtual double SettleMs() = 0;
};

} // namespace mwui
