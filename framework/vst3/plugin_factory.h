// The module's class factory: the classes registered at module load, created on the host's request.
#pragma once

#include <atomic>

#include "framework/vst3/abi/ipluginfactory.h"

namespace Steinberg {

// The creation function of one class: returns a new instance holding one reference, or null.
using CreateFunction = FUnknown* (*)(void* context);

class CPluginFactory final : public IPluginFactory3 {
public:
  static constexpr int32 kMaxClasses = 4;

  // Any thread. The factory starts with one reference (the caller's); when the last one goes it
  // deletes itself and clears *owner, so that a later GetPluginFactory builds a new one.
  CPluginFactory(const PFactoryInfo& info, CPluginFactory** owner) noexcept;

  // Module set-up thread, before the factory is handed out.
  [[nodiscard]] bool registerClass(const PClassInfo2& info, CreateFunction create) noexcept;

  tresult queryInterface(const TUID interfaceId, void** obj) noexcept override;
  uint32 addRef() noexcept override;
  uint32 release() noexcept override;

  tresult getFactoryInfo(PFactoryInfo* info) noexcept override;
  int32 countClasses() noexcept override;
  tresult getClassInfo(int32 index, PClassInfo* info) noexcept override;
  tresult createInstance(FIDString cid, FIDString interfaceId, void** obj) noexcept override;
  tresult getClassInfo2(int32 index, PClassInfo2* info) noexcept override;
  tresult getClassInfoUnicode(int32 index, PClassInfoW* info) noexcept override;
  tresult setHostContext(FUnknown* context) noexcept override;

private:
  ~CPluginFactory() = default;

  struct Entry {
    PClassInfo2 info;
    CreateFunction create;
  };

  PFactoryInfo factoryInfo;
  CPluginFactory** owner;
  std::atomic<uint32> refCount{1};
  Entry classes[kMaxClasses]{};
  int32 classCount = 0;
};

} // namespace Steinberg
