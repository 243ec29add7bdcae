// The frame a Linux VST3 host offers a view, with the host's run loop (RunLoop) behind it, for the checks and
// benchmarks that load the bundle and embed the editor in an X11 window of their own: the view's size
// requests followed the way one of the hosts does, and kept.
#pragma once

#include "framework/vst3/abi/iplugview.h"
#include "test_host.h"

#include <functional>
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
    if (sizing == Sizing::Refuses) {
      return kResultFalse;
    }
    if (sizing == Sizing::AsksFirst) {
      ViewRect current{};
      if (view->getSize(&current) != kResultOk) {
        return kInternalError;
      }
      if (current.right - current.left == rect->right - rect->left &&
          current.bottom - current.top == rect->bottom - rect->top) {
        return kResultTrue;
      }
    }
    if (resizeWindow) {
      resizeWindow(rect->right - rect->left, rect->bottom - rect->top);
    }
    return view->onSize(rect);
  }

  // How the host follows the view's size requests. AsksFirst, as the VST3 SDK's example host: it asks
  // getSize, and only when that differs from the size asked for does its window take it, then onSize.
  // ResizesAtOnce, as Ardour and JUCE's host: the window takes it, then onSize. Refuses: neither.
  enum class Sizing { AsksFirst, ResizesAtOnce, Refuses };
  Sizing sizing = Sizing::AsksFirst;
  std::function<void(int width, int height)> resizeWindow; // the host's window takes a size
  std::vector<ViewRect> requests;                          // every size the view asked for, oldest first
};

} // namespace vst3test
