// The 32-bit client messages the X11 backend sends: XEmbed's to an embedder, and requests to a window
// manager. Only the X11 backend includes this. UI thread only.
#pragma once

#include <X11/Xlib.h>
#include <array>

namespace platform {

// Up to five items; the ones not given are 0.
using ClientMessageData = std::array<long, 5>;

// Sends the message `type` about `window` to the client that made `window`.
void SendToWindowMaker(Display* d, ::Window window, Atom type, const ClientMessageData& data);
// Sends the message `type` about `window` to the root, where a window manager hears the requests about the
// windows it manages.
void SendToWindowManager(Display* d, ::Window window, Atom type, const ClientMessageData& data);

} // namespace platform
