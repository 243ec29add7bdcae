#include "framework/platform/utf8.h"

namespace platform {
namespace {

bool IsSurrogate(char32_t c) {
  return c >= 0xD800 && c <= 0xDFFF;
}

// What a lead byte starts: the sequence's length, the bits it carries, and the range its second byte must
// lie in, narrower than 80..BF where that rules out overlong forms (E0, F0), surrogates (ED) and values
// above U+10FFFF (F4). Length 0: no sequence starts with the byte (C0, C1, F5..FF, a continuation byte).
struct Lead {
  std::size_t length;
  char32_t bits;
  unsigned char secondLow;
  unsigned char secondHigh;
};

Lead ReadLead(unsigned char b) {
  if (b < 0x80) {
    return {1, b, 0, 0};
  }
  if (b >= 0xC2 && b <= 0xDF) {
    return {2, b & 0x1Fu, 0x80, 0xBF};
  }
  if (b >= 0xE0 && b <= 0xEF) {
    return {3, b & 0x0Fu, static_cast<unsigned char>(b == 0xE0 ? 0xA0 : 0x80),
            static_cast<unsigned char>(b == 0xED ? 0x9F : 0xBF)};
  }
  if (b >= 0xF0 && b <= 0xF4) {
    return {4, b & 0x07u, static_cast<unsigned char>(b == 0xF0 ? 0x90 : 0x80),
            static_cast<unsigned char>(b == 0xF4 ? 0x8F : 0xBF)};
  }
  return {0, 0, 0, 0};
}

} // namespace

char32_t DecodeUtf8(std::string_view text, std::size_t& at) noexcept {
  const Lead lead = ReadLead(static_cast<unsigned char>(text[at]));
  if (lead.length == 0) {
    ++at;
    return kReplacementCharacter;
  }
  char32_t c = lead.bits;
  for (std::size_t k = 1; k < lead.length; ++k) {
    const unsigned char low = k == 1 ? lead.secondLow : 0x80;
    const unsigned char high = k == 1 ? lead.secondHigh : 0xBF;
    if (at + k >= text.size() || static_cast<unsigned char>(text[at + k]) < low ||
        static_cast<unsigned char>(text[at + k]) > high) {
      at += k; // the bytes read so far were the start of a sequence: one replacement for them all
      return kReplacementCharacter;
    }
    c = (c << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3Fu);
  }
  at += lead.length;
  return c;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (IsSurrogate(c)) {
    return;
  }
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x110000) {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

char32_t DecodeUtf16(std::u16string_view text, std::size_t& at) noexcept {
  const char32_t unit = text[at++];
  if (unit >= 0xD800 && unit <= 0xDBFF && at < text.size() && text[at] >= 0xDC00 && text[at] <= 0xDFFF) {
    return 0x10000 + ((unit - 0xD800) << 10) + (static_cast<char32_t>(text[at++]) - 0xDC00);
  }
  return IsSurrogate(unit) ? kReplacementCharacter : unit;
}

std::size_t EncodeUtf16(char32_t c, char16_t units[2]) noexcept {
  if (c < 0x10000) {
    units[0] = static_cast<char16_t>(c);
    return 1;
  }
  units[0] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
  units[1] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  return 2;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  for (std::size_t at = 0; at < text.size();) {
    char16_t units[2];
    out.append(units, EncodeUtf16(DecodeUtf8(text, at), units));
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    AppendUtf8(out, DecodeUtf16(text, at));
  }
  return out;
}

} // namespace platform
