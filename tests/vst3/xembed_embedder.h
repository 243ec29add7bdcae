// A small XEmbed embedder for the tests, as a host that speaks the protocol runs one: it makes the window
// the view is attached to, finds the window the plug-in puts into it, reads its _XEMBED_INFO, sends the
// protocol's messages, forwards the key events it receives to the embedded window and notes the messages
// the embedded window sends back. Its own X connection; every call: the test's thread.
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

  struct Info {
    unsigned long version = 0;
    unsigned long flags = 0;
  };

  // A mapped top-level window of `width` x `height` at the screen's origin, on a new connection.
  XEmbedEmbedder(int width, int height);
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
  // Embeds as the protocol says: maps the client if its flags ask for it, then EMBEDDED_NOTIFY.
  void Embed(const Info& info);
  // Takes the X keyboard focus for our window.
  void Focus();
  // Forwards a press and release of `key` to the client, as a key typed at our window is forwarded.
  void Forward(unsigned long keysym);
  // Reads what arrived: key events are forwarded to the client, XEmbed messages from it are noted.
  void Pump();

  std::vector<long> received; // opcodes of the XEmbed messages the client sent us
  int forwardedKeys = 0;

private:
  Display* connection = nullptr;
  Window socket = 0;
  Window client = 0;
  Atom xembed = 0;
  Atom xembedInfo = 0;
};

} // namespace vst3test
