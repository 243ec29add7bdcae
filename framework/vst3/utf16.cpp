#include "framework/vst3/utf16.h"

#include "framework/platform/keyboard.h"

namespace iplug::vst3 {

using namespace Steinberg;

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point from the front of `text`, advancing `pos`; rejects overlong forms,
// surrogates and values above U+10FFFF.
char32_t DecodeUtf8(std::string_view text, std::size_t& pos) noexcept {
  const auto lead = static_cast<unsigned char>(text[pos++]);
  if (lead < 0x80) {
    return lead;
  }
  int extra = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    cp = lead & 0x1Fu;
    minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    cp = lead & 0x0Fu;
    minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    cp = lead & 0x07u;
    minimum = 0x10000;
  } else {
    return kReplacement;
  }
  for (int i = 0; i < extra; ++i) {
    if (pos >= text.size() || (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80) {
      return kReplacement;
    }
    cp = (cp << 6) | (static_cast<unsigned char>(text[pos++]) & 0x3Fu);
  }
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return kReplacement;
  }
  return cp;
}

} // namespace

void CopyUtf8ToUtf16(std::string_view text, char16* dst, std::size_t capacity) noexcept {
  if (dst == nullptr || capacity == 0) {
    return;
  }
  std::size_t out = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t cp = DecodeUtf8(text, pos);
    const std::size_t units = cp >= 0x10000 ? 2 : 1;
    if (out + units >= capacity) {
      break;
    }
    if (units == 2) {
      dst[out++] = static_cast<char16>(0xD800 + ((cp - 0x10000) >> 10));
      dst[out++] = static_cast<char16>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      dst[out++] = static_cast<char16>(cp);
    }
  }
  dst[out] = 0;
}

std::string Utf16ToUtf8(const char16* src, std::size_t capacity) {
  std::string out;
  if (src == nullptr) {
    return out;
  }
  for (std::size_t i = 0; i < capacity && src[i] != 0; ++i) {
    char32_t cp = src[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < capacity && src[i + 1] >= 0xDC00 && src[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<char32_t>(src[i + 1]) - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    platform::AppendUtf8(out, cp);
  }
  return out;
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
