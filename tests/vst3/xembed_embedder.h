// A small XEmbed embedder for the tests, as a host that speaks the protocol runs one: it makes the window
// the view is attached to, finds the window the plug-in puts into it, reads its _XEMBED_INFO, sends the
// protocol's messages and notes the messages the embedded window sends back. Hosts differ in two ways the
// editor has to live with, so the embedder plays either:
// - Forwarding: keys typed at its window are forwarded to the embedded one, and its own focus moving
//   changes nothing it tells the client (as JUCE's host does).
// - ReactingToItsFocus: it forwards no keys; once the client is there it embeds it by itself and sends
//   WINDOW_ACTIVATE and FOCUS_IN at once; every FocusIn of its window sends WINDOW_ACTIVATE and every
//   FocusOut WINDOW_DEACTIVATE, whatever the detail, even when the focus went into the client (as the VST3
//   SDK's reference host does).
// Both answer REQUEST_FOCUS with FOCUS_IN. It reacts when pumped, so a test pumps it between the turns of
// the host's loop, as a host's own loop would. Its own X connection; every call: the test's thread.
#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <vector>

namespace vst3test {

class XEmbedEmbedder {
public:
  // Opcodes and flags of the protocol.
  static constexpr long kEmbeddedNotify = 0;
  static constexpr long kWindowActivate = 1;
  static constexpr long kWindowDeactivate = 2;
  static constexpr long kRequestFocus = 3;
  static constexpr long kFocusIn = 4;
  static constexpr long kFocusOut = 5;
  static constexpr long kFocusCurrent = 0;
  static constexpr unsigned long kMapped = 1;

  enum class Behaviour { Forwarding, ReactingToItsFocus };

  struct Info {
    unsigned long version = 0;
    unsigned long flags = 0;
  };

  // A mapped top-level window of `width` x `height` at the screen's origin, on a new connection.
  XEmbedEmbedder(int width, int height, Behaviour behaviour = Behaviour::Forwarding);
  ~XEmbedEmbedder();
  XEmbedEmbedder(const XEmbedEmbedder&) = delete;
  XEmbedEmbedder& operator=(const XEmbedEmbedder&) = delete;

  [[nodiscard]] Display* display() const { return connection; }
  [[nodiscard]] Window parent() const { return socket; }
  // The window the plug-in put into ours, once it is there (0 before).
  [[nodiscard]] Window FindClient();
  // The client's _XEMBED_INFO; nothing when the property is missing or malformed.
  [[nodiscard]] std::optional<Info> ReadInfo() const;
  // Sends an XEmbed message to the client, as the protocol lays it out.
  void Send(long opcode, long detail = 0, long data1 = 0, long data2 = 0);
  // Embeds as the protocol says: maps the client if its flags ask for it, then EMBEDDED_NOTIFY; a host
  // reacting to its focus then activates the client and hands it the focus.
  void Embed(const Info& info);
  // Takes the X keyboard focus for our window.
  void Focus();
  // Forwards a press and release of `key` to the client, as a key typed at our window is forwarded.
  void Forward(unsigned long keysym);
  // Reads what arrived and answers it as the host it plays does.
  void Pump();

  std::vector<long> received; // opcodes of the XEmbed messages the client sent us
  std::vector<long> sent;     // opcodes of the XEmbed messages we sent the client
  int forwardedKeys = 0;
  bool embedded = false;

private:
  void EmbedOnceThere();

  Display* connection = nullptr;
  Behaviour behaviour;
  Window socket = 0;
  Window client = 0;
  Atom xembed = 0;
  Atom xembedInfo = 0;
};

} // namespace vst3test
