// The VST3 wrapper's editor view on Linux: embeds the plug-in's editor as a child of the host's X11
// window and runs it on the host's run loop (queried from the host's frame). The view holds a reference
// on the wrapper, so the instance lives as long as the view. Every entry point: host UI thread.
#pragma once

#include <atomic>
#include <memory>

#include "framework/vst3/abi/iplugview.h"
#include "framework/vst3/abi/linuxrunloop.h"
#include "framework/vst3/host_keys.h"

namespace platform {
class X11System;
class Window;
struct Event;
} // namespace platform

namespace iplug {

class IPlugVST3;

namespace igraphics {
class IGraphics;
class EditorWindow;
} // namespace igraphics

class IPlugVST3View final : public Steinberg::IPlugView {
public:
  using tresult = Steinberg::tresult;
  using uint32 = Steinberg::uint32;

  // Takes a reference on the wrapper. The new view holds one reference.
  explicit IPlugVST3View(IPlugVST3& wrapper);

  tresult queryInterface(const Steinberg::TUID interfaceId, void** obj) noexcept override;
  uint32 addRef() noexcept override;
  uint32 release() noexcept override;

  tresult isPlatformTypeSupported(Steinberg::FIDString type) noexcept override;
  tresult attached(void* parent, Steinberg::FIDString type) noexcept override;
  tresult removed() noexcept override;
  tresult onWheel(float distance) noexcept override;
  tresult onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode,
                    Steinberg::int16 modifiers) noexcept override;
  tresult onKeyUp(Steinberg::char16 key, Steinberg::int16 keyCode,
                  Steinberg::int16 modifiers) noexcept override;
  tresult getSize(Steinberg::ViewRect* size) noexcept override;
  tresult onSize(Steinberg::ViewRect* newSize) noexcept override;
  tresult onFocus(Steinberg::TBool state) noexcept override;
  tresult setFrame(Steinberg::IPlugFrame* frame) noexcept override;
  tresult canResize() noexcept override;
  tresult checkSizeConstraint(Steinberg::ViewRect* rect) noexcept override;

private:
  class HostLoop;

  ~IPlugVST3View();

  [[nodiscard]] bool Open(void* parent);
  void Close();
  // The plug-in resized the editor: the host's frame is asked to make room, and the window follows in onSize.
  void AskFrameToFollow(int width, int height);
  // The size the editor draws at, in physical pixels.
  void EditorSize(Steinberg::ViewRect& rect) const;
  // Sends one event to the editor's window past the key filter; true when the editor used it.
  bool SendPastKeyFilter(const platform::Event& event);
  // The editor's window's key events: a forwarded press the host has handed over already is dropped, and
  // each forwarded press is noted with whether the editor used it. True swallows the event.
  bool FilterWindowKey(platform::Window& target, const platform::Event& event);

  std::atomic<uint32> refCount{1};
  IPlugVST3& wrapper;
  Steinberg::IPlugFrame* frame = nullptr;
  Steinberg::Linux::IRunLoop* runLoop = nullptr;
  bool idleOffered = false; // the wrapper was offered runLoop for its idle wake-up
  std::unique_ptr<HostLoop> hostLoop;
  std::unique_ptr<platform::X11System> system;
  std::unique_ptr<igraphics::IGraphics> graphics;
  std::unique_ptr<igraphics::EditorWindow> window;
  bool editorAttached = false;
  vst3::KeyPressLedger keys;
  const platform::Event* passThrough = nullptr; // the event the key filter lets by untouched
  bool dropNextChar = false;                    // the typed text of a dropped press follows it
};

} // namespace iplug
