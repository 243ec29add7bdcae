/*
 * Converts between UTF-8 and fixed-size UTF-16 or byte buffers, decoding and encoding one code
 * point at a time through the platform helpers; each writer leaves its buffer terminated.
 */
#include "framework/vst3/utf16.h"

#include "framework/platform/utf8.h"

#include <cstring>

namespace iplug::vst3 {

using namespace Steinberg;

void CopyUtf8ToUtf16(std::string_view text, char16* dst, std::size_t capacity) noexcept {
  if (dst == nullptr || capacity == 0) {
    return;
  }
  std::size_t out = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    char16 units[2];
    const std::size_t count = platform::EncodeUtf16(platform::DecodeUtf8(text, pos), units);
    // The >= keeps one unit for the terminator and never splits a surrogate pair: with capacity 4
    // and 2 units already written, a 2-unit character stops the copy and dst[2] gets 0.
    if (out + count >= capacity) {
      break;
    }
    for (std::size_t i = 0; i < count; ++i) {
      dst[out++] = units[i];
    }
  }
  dst[out] = 0;
}

std::string Utf16ToUtf8(const char16* src, std::size_t capacity) {
  if (src == nullptr) {
    return {};
  }
  std::size_t length = 0;
  while (length < capacity && src[length] != 0) {
    ++length;
  }
  return platform::Utf16ToUtf8(std::u16string_view(src, length));
}

void CopyAscii(std::string_view text, char8* dst, std::size_t capacity) noexcept {
  if (dst == nullptr || capacity == 0) {
    return;
  }
  const std::size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
  std::memcpy(dst, text.data(), n);
  std::memset(dst + n, 0, capacity - n);
}

} // namespace iplug::vst3
