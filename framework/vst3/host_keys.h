// The keys a host hands to the editor view (IPlugView::onKeyDown/onKeyUp) as the window layer's key events,
// and the bookkeeping that handles each press once when it reaches the editor by both ways a host may use:
// handed over by the host and delivered to the editor's own window (the X server sends it there while the
// pointer or the focus is in it; an XEmbed embedder forwards it there). Any thread; the view uses them on
// the host's UI thread.
#pragma once

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

#include "framework/platform/event.h"
#include "framework/vst3/abi/keycodes.h"

namespace iplug::vst3 {

// The press or release of a key as the layer's KeyDown or KeyUp: the virtual key, the modifiers and the
// key's text (empty for keys without a character). Nothing for a key the layer has no name for and no
// character.
[[nodiscard]] std::optional<platform::Event> KeyEventFromVst3(Steinberg::char16 key, Steinberg::int16 keyCode,
                                                              Steinberg::int16 modifiers, bool down);

// Which presses were handled, by virtual key. A press handed over by the host may come again to the window
// (the host forwards it, before or after handing it over): the second arrival is the same press. Each way
// keeps the presses the other way has not brought yet, oldest first, so that a held key's repeats, which
// may interleave (two handed over, then both copies), pair off one by one. A press whose second arrival
// does not come within kEchoWindow is forgotten (a release may go to another window too).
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

  // A press at the window: true when it is a press the host handed over (drop it). Until this host has
  // been seen to send such copies, only a press of a key the host holds down can be one: a press that
  // follows the host's release is the user's next press.
  [[nodiscard]] bool WindowPressIsEcho(int vk, Clock::time_point now);
  void WindowPressHandled(int vk, bool used, Clock::time_point now);
  void WindowRelease(int vk);

private:
  struct Press {
    int vk;
    bool used;
    Clock::time_point when;
  };
  void ForgetStale(Clock::time_point now);
  void NoteUsed(int vk, bool used);

  std::vector<Press> hostUnseen;              // handed over, not yet come to the window; oldest first
  std::vector<Press> windowUnseen;            // come to the window, not yet handed over; oldest first
  std::vector<int> hostHeld;                  // keys the host pressed and has not released
  std::vector<std::pair<int, bool>> lastUsed; // whether each key's latest press was used
  bool copiesSeen = false;                    // the host has sent the window a press it handed over too
};

} // namespace iplug::vst3
