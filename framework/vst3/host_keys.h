// The keys a host hands to the editor view (IPlugView::onKeyDown/onKeyUp) as the window layer's key events,
// and the bookkeeping that handles each press once when it reaches the editor by both ways a host may use:
// handed over by the host and delivered to the editor's own window (the X server sends it there while the
// pointer or the focus is in it; an XEmbed embedder forwards it there). Any thread; the view uses them on
// the host's UI thread.
#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "framework/platform/event.h"
#include "framework/vst3/abi/keycodes.h"

namespace iplug::vst3 {

// The press or release of a key as the layer's KeyDown or KeyUp: the virtual key, the modifiers and the
// key's text (empty for keys without a character). Nothing for a key the layer has no name for and no
// character.
[[nodiscard]] std::optional<platform::Event> KeyEventFromVst3(Steinberg::char16 key, Steinberg::int16 keyCode,
                                                              Steinberg::int16 modifiers, bool down);

// The typed text that follows a KeyDown with text and without Ctrl or Alt (what a text field inserts).
[[nodiscard]] std::optional<platform::Event> TypedCharOf(const platform::Event& keyDown);

// Which presses were handled, by virtual key. A press handed over by the host may come again to the window
// (the host forwards it, before or after handing it over): the second arrival is the same press. A press
// whose second arrival does not come within kEchoWindow is forgotten (a release may go to another window
// too), so that a later press of the same key is not taken for it.
class KeyPressLedger {
public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kEchoWindow{500};

  // A press handed over by the host: the result of the same press already handled at the window, or
  // nothing when it is new (the caller handles it and calls HostPressHandled).
  [[nodiscard]] std::optional<bool> HostPressSeen(int vk, Clock::time_point now);
  void HostPressHandled(int vk, bool used, Clock::time_point now);
  // A release handed over by the host: whether its press was used.
  [[nodiscard]] bool HostRelease(int vk);

  // A press at the window: true when it is a press the host handed over (drop it).
  [[nodiscard]] bool WindowPressIsEcho(int vk, Clock::time_point now);
  void WindowPressHandled(int vk, bool used, Clock::time_point now);
  void WindowRelease(int vk);

private:
  struct HostPress {
    int vk;
    bool used;
    Clock::time_point when;
    bool echoed; // the same press has come to the window
  };
  struct WindowPress {
    int vk;
    bool used;
    Clock::time_point when;
  };
  void ForgetStale(Clock::time_point now);

  std::vector<HostPress> host;
  std::vector<WindowPress> window;
};

} // namespace iplug::vst3
