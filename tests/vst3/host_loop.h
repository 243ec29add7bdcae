// The frame a Linux VST3 host offers a view, with the host's run loop (RunLoop) behind it, for the checks and
// benchmarks that load the bundle and embed the editor in an X11 window of their own: the view's size
// requests followed the way hosts do (the host's window takes the size, then onSize) and kept.
#pragma once

#include "framework/vst3/abi/iplugview.h"
#include "test_host.h"

#include <vector>

namespace vst3test {

using Clock = RunLoop::Clock;

class HostLoop final : public RunLoop, public IPlugFrame {
public:
  tresult queryInterface(const TUID interfaceId, void** obj) noexcept override {
    if (Linux::IRunLoop::iid.matches(interfaceId)) {
      *obj = static_cast<Linux::IRunLoop*>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 addRef() noexcept override { return 1; }
  uint32 release() noexcept override { return 1; }
  tresult resizeView(IPlugView* view, ViewRect* rect) noexcept override {
    requests.push_back(*rect);
    return view->onSize(rect);
  }

  std::vector<ViewRect> requests; // every size the view asked for, oldest first
};

} // namespace vst3test
