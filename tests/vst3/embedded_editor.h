// The Tarragon editor view attached to a window of a host's, with the host's objects around it (a handler
// that notes every edit, the host's run loop, which is also the view's frame), for the checks that drive the
// editor in a host's X11 window with real clicks and keys. The "Enter value..." field of the CUTOFF knob
// (its context menu's first item) is the editor's use of keys.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <utility>

#include "framework/vst3/abi/iplugview.h"
#include "host_loop.h"
#include "products/vst3/class_id.h"
#include "test_host.h"

namespace vst3test {

inline constexpr ParamID kCutoffId = 1;
// The CUTOFF knob, in window pixels (the host's window sits at the screen's origin).
inline constexpr int kKnobX = 124;
inline constexpr int kKnobY = 160;

// CUTOFF's normalized value for a frequency: exponential from 20 Hz to 20 kHz.
inline double CutoffNormalized(double hertz) {
  return std::log(hertz / 20.0) / std::log(1000.0);
}

inline Window FocusedWindow(Display* display) {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  return focus;
}

struct EmbeddedEditor {
  // `betweenTurns`: what else the host does between the turns of its loop (an embedder's own events), from
  // the first turn on.
  EmbeddedEditor(IPluginFactory& factory, Display* hostDisplay, Window parent,
                 std::function<void()> betweenTurns = {})
      : display(hostDisplay) {
    loop.betweenTurns = std::move(betweenTurns);
    Instance instance(factory, kTarragonClassId.bytes);
    instance.controller->setComponentHandler(&handler);
    view = instance.controller->createView("editor");
    view->setFrame(&loop);
    attached = view->attached(reinterpret_cast<void*>(parent), "X11EmbedWindowID") == kResultOk;
    // The editor's first frames are shown once it leaves the host no timer.
    loop.RunUntil([this] { return loop.timers.empty(); }, kPatience);
  }
  ~EmbeddedEditor() {
    view->removed();
    view->setFrame(nullptr);
    view->release();
  }
  EmbeddedEditor(const EmbeddedEditor&) = delete;
  EmbeddedEditor& operator=(const EmbeddedEditor&) = delete;

  tresult KeyDown(char16 key, int16 code, int16 mods = 0) {
    const tresult r = view->onKeyDown(key, code, mods);
    view->onKeyUp(key, code, mods);
    loop.RunFor(std::chrono::milliseconds(30));
    return r;
  }
  // Types text through onKeyDown as a host hands over printable keys: the character, no key code.
  bool Type(const std::u16string& text) {
    bool allUsed = true;
    for (char16 c : text) {
      allUsed = KeyDown(c, 0) == kResultTrue && allUsed;
    }
    return allUsed;
  }
  void Click(int button, int x, int y) {
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display, static_cast<unsigned>(button), True, CurrentTime);
    XTestFakeButtonEvent(display, static_cast<unsigned>(button), False, CurrentTime);
    Settle(std::chrono::milliseconds(120));
  }
  // Returns once the editor has taken in what reached the X server before the call, from this connection
  // and from `other`'s: a few round trips on each (the server passes input and messages on a turn of its
  // own loop after taking them in), then the host's loop turns at least `span` and until the editor's
  // descriptors hold nothing unread.
  void Settle(std::chrono::milliseconds span, Display* other = nullptr) {
    for (int i = 0; i < 3; ++i) {
      XSync(display, False);
      if (other != nullptr) {
        XSync(other, False);
      }
    }
    loop.RunFor(span);
    loop.RunUntil([this] { return loop.Drained(); }, kPatience);
  }
  // Turns the host's loop until `done()` holds, for what the editor does in answer to X input.
  bool Await(const std::function<bool()>& done) { return loop.RunUntil(done, kPatience); }
  // The CUTOFF knob's context menu, opened by a right click.
  void OpenKnobMenu() { Click(3, kKnobX, kKnobY); }
  // The normalized value of the last edit of `id`, or -1 when there was none.
  [[nodiscard]] double LastEdit(ParamID id) const {
    for (auto it = handler.edits.rbegin(); it != handler.edits.rend(); ++it) {
      if (it->first == id) {
        return it->second;
      }
    }
    return -1.0;
  }
  [[nodiscard]] double LastCutoffEdit() const { return LastEdit(kCutoffId); }

  Display* display;
  ComponentHandler handler;
  HostLoop loop;
  IPlugView* view = nullptr;
  bool attached = false;
};

} // namespace vst3test
