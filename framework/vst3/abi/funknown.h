// The basic types of the VST3 binary interface and the root interface FUnknown.
// Declared by us from the published interface facts; the layout is the Linux one (no COM layout,
// default calling convention, natural alignment). Interfaces are pure-virtual classes with a protected,
// non-virtual destructor: a virtual destructor would add two vtable slots and shift every method after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Steinberg {

using int8 = std::int8_t;
using uint8 = std::uint8_t;
using int16 = std::int16_t;
using uint16 = std::uint16_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;
using TBool = uint8;
using char8 = char;
using char16 = char16_t;
using tchar = char16;
using CStringA = const char8*;
using FIDString = const char8*;
using tresult = int32;
using TUID = char[16];

enum : tresult {
  kNoInterface = -1,
  kResultOk = 0,
  kResultTrue = kResultOk,
  kResultFalse = 1,
  kInvalidArgument = 2,
  kNotImplemented = 3,
  kInternalError = 4,
  kNotInitialized = 5,
  kOutOfMemory = 6,
};

// An interface or class identifier: four 32-bit words, each stored most significant byte first
// (the non-COM byte order used on Linux).
struct Uid {
  char bytes[16];

  [[nodiscard]] bool matches(const char* other) const noexcept {
    return other != nullptr && std::memcmp(bytes, other, sizeof(bytes)) == 0;
  }
};

constexpr Uid MakeUid(uint32 l1, uint32 l2, uint32 l3, uint32 l4) {
  Uid uid{};
  const uint32 words[4] = {l1, l2, l3, l4};
  for (int w = 0; w < 4; ++w) {
    for (int b = 0; b < 4; ++b) {
      uid.bytes[w * 4 + b] = static_cast<char>((words[w] >> (24 - 8 * b)) & 0xFFu);
    }
  }
  return uid;
}

class FUnknown {
public:
  virtual tresult queryInterface(const TUID interfaceId, void** obj) = 0;
  virtual uint32 addRef() = 0;
  virtual uint32 release() = 0;
  static constexpr Uid iid = MakeUid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);

protected:
  ~FUnknown() = default;
};

static_assert(sizeof(Uid) == 16);
static_assert(sizeof(TBool) == 1);
static_assert(sizeof(char16) == 2);

} // namespace Steinberg
