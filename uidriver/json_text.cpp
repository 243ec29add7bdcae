/*
 * Quotes text as a JSON string, formats fixed-point numbers through std::to_chars, rounds doubles
 * to clamped 32-bit integers, and adds seconds to nanosecond instants with saturation. The four
 * functions are independent of each other and keep no state.
 */
#include "uidriver/json_text.h"

#include "framework/platform/utf8.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace mwui {

std::string JsonQuote(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  // Two extra bytes hold the quotes; escapes can still make the string grow past this.
  out.reserve(text.size() + 2);
  out += '"';
  std::size_t at = 0;
  while (at < text.size()) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c >= 0x80) {
      // A well-formed character is written back as it was; malformed bytes become U+FFFD.
      platform::AppendUtf8(out, platform::DecodeUtf8(text, at));
      // DecodeUtf8 moves `at` past the sequence it read, so the loop skips the ++at below.
      continue;
    }
    switch (c) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\t':
      out += "\\t";
      break;
    default:
      if (c < 0x20) {
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0x0F];
      } else {
        out += static_cast<char>(c);
      }
    }
    ++at;
  }
  out += '"';
  return out;
}

std::string FormatFixed(double value, int decimals) {
  // Room for the largest double in fixed notation; the result is then cut as a 64-byte buffer would be.
  std::array<char, 400> buffer{};
  const auto [end, error] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
  // A buffer that is too small, or any other conversion error, gives an empty string.
  if (error != std::errc{}) {
    return {};
  }
  std::string text(buffer.data(), end);
  if (text.size() > 63) {
    text.resize(63);
  }
  return text;
}

std::int32_t RoundToInt32(double value) {
  if (std::isnan(value)) {
    return 0;
  }
  const double rounded = std::round(value);
  // The range is checked before the cast because converting an out-of-range double to int32 is
  // undefined behaviour. Infinities clamp here too.
  if (rounded >= 2147483647.0) {
    return std::numeric_limits<std::int32_t>::max();
  }
  if (rounded <= -2147483648.0) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(rounded);
}

Instant AddSeconds(Instant instant, double seconds) {
  constexpr Instant kMax = std::numeric_limits<Instant>::max();
  constexpr Instant kMin = std::numeric_limits<Instant>::min();
  const double nanoseconds = std::trunc(seconds * 1e9);
  // A NaN product, such as infinity times zero, leaves the instant unchanged.
  if (std::isnan(nanoseconds)) {
    return instant;
  }
  // 2^63 is exactly representable; anything at or beyond it saturates.
  if (nanoseconds >= 9223372036854775808.0) {
    return kMax;
  }
  if (nanoseconds < -9223372036854775808.0) {
    return kMin;
  }
  const auto delta = static_cast<Instant>(nanoseconds);
  // The headroom is checked before adding, for example instant kMax - 5 with delta 10 returns
  // kMax.
  if (delta > 0 && instant > kMax - delta) {
    return kMax;
  }
  if (delta < 0 && instant < kMin - delta) {
    return kMin;
  }
  return instant + delta;
}

} // namespace mwui
