/*
 * Implements the host-facing plug-in factory as a fixed table of class descriptions, each paired
 * with a create function. registerClass fills the table before the factory is handed out; the
 * class-info queries then read it, and createInstance uses it. When the reference count reaches
 * zero, the factory clears the caller-supplied owner slot and then deletes itself, so the slot's
 * holder stops handing out a freed pointer.
 */
#include "framework/vst3/plugin_factory.h"

#include <cstring>
#include <string_view>

#include "framework/vst3/utf16.h"

namespace Steinberg {

namespace {

// The class info's text fields are fixed arrays that need not be null-terminated; strnlen stops at
// the capacity.
std::string_view Field(const char8* text, std::size_t capacity) {
  return {text, strnlen(text, capacity)};
}

} // namespace

CPluginFactory::CPluginFactory(const PFactoryInfo& info, CPluginFactory** ownerSlot) noexcept
    : factoryInfo(info), owner(ownerSlot) {}

bool CPluginFactory::registerClass(const PClassInfo2& info, CreateFunction create) noexcept {
  // A class without a create function, or one past kMaxClasses, is refused, and the count only
  // grows.
  if (create == nullptr || classCount >= kMaxClasses) {
    return false;
  }
  classes[classCount++] = Entry{info, create};
  return true;
}

tresult CPluginFactory::queryInterface(const TUID interfaceId, void** obj) noexcept {
  if (obj == nullptr) {
    return kInvalidArgument;
  }
  if (FUnknown::iid.matches(interfaceId) || IPluginFactory::iid.matches(interfaceId) ||
      IPluginFactory2::iid.matches(interfaceId) || IPluginFactory3::iid.matches(interfaceId)) {
    // Every accepted interface ID yields the IPluginFactory3 pointer, which also serves the older
    // interfaces it derives from, with one reference added for the caller.
    addRef();
    *obj = static_cast<IPluginFactory3*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

uint32 CPluginFactory::addRef() noexcept {
  return refCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32 CPluginFactory::release() noexcept {
  const uint32 left = refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) {
    if (owner != nullptr) {
      *owner = nullptr;
    }
    delete this;
  }
  return left;
}

tresult CPluginFactory::getFactoryInfo(PFactoryInfo* info) noexcept {
  if (info == nullptr) {
    return kInvalidArgument;
  }
  *info = factoryInfo;
  return kResultOk;
}

int32 CPluginFactory::countClasses() noexcept {
  return classCount;
}

tresult CPluginFactory::getClassInfo(int32 index, PClassInfo* info) noexcept {
  if (info == nullptr || index < 0 || index >= classCount) {
    return kInvalidArgument;
  }
  const PClassInfo2& c = classes[index].info;
  // The narrow PClassInfo takes only the fields it shares with PClassInfo2, each copied at its
  // fixed size.
  std::memcpy(info->cid, c.cid, sizeof(TUID));
  info->cardinality = c.cardinality;
  std::memcpy(info->category, c.category, sizeof(info->category));
  std::memcpy(info->name, c.name, sizeof(info->name));
  return kResultOk;
}

tresult CPluginFactory::getClassInfo2(int32 index, PClassInfo2* info) noexcept {
  if (info == nullptr || index < 0 || index >= classCount) {
    return kInvalidArgument;
  }
  *info = classes[index].info;
  return kResultOk;
}

tresult CPluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info) noexcept {
  if (info == nullptr || index < 0 || index >= classCount) {
    return kInvalidArgument;
  }
  const PClassInfo2& c = classes[index].info;
  std::memcpy(info->cid, c.cid, sizeof(TUID));
  info->cardinality = c.cardinality;
  std::memcpy(info->category, c.category, sizeof(info->category));
  // Name, vendor, version and SDK version are converted from UTF-8 to UTF-16 within the
  // destination's element count; category and subcategories stay 8-bit.
  iplug::vst3::CopyUtf8ToUtf16(Field(c.name, sizeof(c.name)), info->name, std::size(info->name));
  info->classFlags = c.classFlags;
  std::memcpy(info->subCategories, c.subCategories, sizeof(info->subCategories));
  iplug::vst3::CopyUtf8ToUtf16(Field(c.vendor, sizeof(c.vendor)), info->vendor, std::size(info->vendor));
  iplug::vst3::CopyUtf8ToUtf16(Field(c.version, sizeof(c.version)), info->version, std::size(info->version));
  iplug::vst3::CopyUtf8ToUtf16(Field(c.sdkVersion, sizeof(c.sdkVersion)), info->sdkVersion,
                               std::size(info->sdkVersion));
  return kResultOk;
}

tresult CPluginFactory::createInstance(FIDString cid, FIDString interfaceId, void** obj) noexcept {
  if (obj == nullptr) {
    return kInvalidArgument;
  }
  *obj = nullptr;
  if (cid == nullptr || interfaceId == nullptr) {
    return kInvalidArgument;
  }
  for (int32 i = 0; i < classCount; ++i) {
    if (std::memcmp(classes[i].info.cid, cid, sizeof(TUID)) != 0) {
      continue;
    }
    // The create function is given a null context.
    FUnknown* instance = classes[i].create(nullptr);
    if (instance == nullptr) {
      return kOutOfMemory;
    }
    const tresult result = instance->queryInterface(interfaceId, obj);
    instance->release(); // the creation reference; the queried one (if any) goes to the caller
    // After a failed query the output is reset to null, so the caller never sees a partial result.
    if (result != kResultOk) {
      *obj = nullptr;
    }
    return result;
  }
  // An unknown class ID is reported as an invalid argument rather than as a missing interface.
  return kInvalidArgument;
}

tresult CPluginFactory::setHostContext(FUnknown*) noexcept {
  // The instances take their host context from IPluginBase::initialize.
  return kResultOk;
}

} // namespace Steinberg
