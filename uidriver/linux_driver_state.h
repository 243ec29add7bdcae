// The driver's process-wide flags, shared by its input and its window filter. UI thread only.
#pragma once

namespace mwui {

struct DriverFlagSet {
  bool injecting = false;     // a synthetic mouse event is being sent
  bool dropRealMouse = false; // the filter swallows mouse events that are not synthetic
};

DriverFlagSet& DriverFlags();

} // namespace mwui
