// IHostApplication: the host context handed to initialize().
#pragma once

#include "framework/vst3/abi/vsttypes.h"

namespace Steinberg::Vst {

class IHostApplication : public FUnknown {
public:
  virtual tresult getName(String128 name) = 0;
  virtual tresult createInstance(TUID cid, TUID interfaceId, void** obj) = 0;
  static constexpr Uid iid = MakeUid(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);

protected:
  ~IHostApplication() = default;
};

} // namespace Steinberg::Vst
