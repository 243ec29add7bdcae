// IPlugView and IPlugFrame: the editor view and the host frame that holds it.
#pragma once

#include <cstddef>

#include "framework/vst3/abi/funknown.h"

namespace Steinberg {

// Four int32 fields give 16 bytes with no padding, which the assert checks.
struct ViewRect {
  int32 left;
  int32 top;
  int32 right;
  int32 bottom;
};
static_assert(sizeof(ViewRect) == 16);

// Passed as the FIDString type argument of isPlatformTypeSupported and attached.
inline constexpr FIDString kPlatformTypeX11EmbedWindowID = "X11EmbedWindowID";

// Declared ahead so that setFrame can name IPlugFrame before its definition below.
class IPlugFrame;

// These twelve methods fill the vtable after FUnknown's three, in declaration order.
class IPlugView : public FUnknown {
public:
  virtual tresult isPlatformTypeSupported(FIDString type) = 0;
  virtual tresult attached(void* parent, FIDString type) = 0;
  virtual tresult removed() = 0;
  virtual tresult onWheel(float distance) = 0;
  virtual tresult onKeyDown(char16 key, int16 keyCode, int16 modifiers) = 0;
  virtual tresult onKeyUp(char16 key, int16 keyCode, int16 modifiers) = 0;
  virtual tresult getSize(ViewRect* size) = 0;
  virtual tresult onSize(ViewRect* newSize) = 0;
  virtual tresult onFocus(TBool state) = 0;
  virtual tresult setFrame(IPlugFrame* frame) = 0;
  virtual tresult canResize() = 0;
  virtual tresult checkSizeConstraint(ViewRect* rect) = 0;
  static constexpr Uid iid = MakeUid(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);

protected:
  ~IPlugView() = default;
};

// resizeView is the only method after FUnknown's three.
class IPlugFrame : public FUnknown {
public:
  virtual tresult resizeView(IPlugView* view, ViewRect* newSize) = 0;
  static constexpr Uid iid = MakeUid(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);

protected:
  ~IPlugFrame() = default;
};

} // namespace Steinberg
