// IBStream: the host's byte stream for component and controller state.
#pragma once

#include "framework/vst3/abi/funknown.h"

namespace Steinberg {

// Declaration order fixes the vtable slots that follow FUnknown's three, so moving a method breaks
// the binary interface.
class IBStream : public FUnknown {
public:
  // The enum's underlying type is int32, so these values fit seek's int32 mode argument unchanged.
  enum IStreamSeekMode : int32 { kIBSeekSet = 0, kIBSeekCur = 1, kIBSeekEnd = 2 };

  virtual tresult read(void* buffer, int32 numBytes, int32* numBytesRead) = 0;
  virtual tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) = 0;
  virtual tresult seek(int64 pos, int32 mode, int64* result) = 0;
  virtual tresult tell(int64* pos) = 0;
  static constexpr Uid iid = MakeUid(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);

protected:
  ~IBStream() = default;
};

} // namespace Steinberg
