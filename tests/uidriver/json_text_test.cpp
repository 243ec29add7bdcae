/*
 * These tests check the text helpers the driver's results are built from. JsonQuote escapes
 * control bytes and replaces ill-formed UTF-8, and a local strict checker confirms the output for
 * every byte value. FormatFixed writes decimals with a dot even under a comma locale, and its
 * output stays bounded. RoundToInt32 and AddSeconds round, truncate and saturate at their type's
 * limits.
 */
#include "uidriver/json_text.h"

#include <gtest/gtest.h>

#include "comma_locale.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace mwui {
namespace {

// A strict UTF-8 check (RFC 3629: no overlongs, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    // b reads a byte as unsigned, so values of 0x80 and above compare correctly.
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = b(i);
    std::size_t n = 0;
    // lo and hi bound only the second byte of a sequence. E0 needs A0 or more to reject overlongs,
    // ED allows at most 9F to reject surrogates, F0 needs 90 or more, and F4 allows at most 8F to
    // stay within U+10FFFF.
    unsigned lo = 0x80, hi = 0xBF;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      n = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 2;
      lo = c == 0xE0 ? 0xA0 : 0x80;
      hi = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3;
      lo = c == 0xF0 ? 0x90 : 0x80;
      hi = c == 0xF4 ? 0x8F : 0xBF;
    } else {
      return false;
    }
    // A sequence needs bytes i through i+n, so one that runs past the end is rejected.
    if (i + n >= text.size()) {
      return false;
    }
    if (b(i + 1) < lo || b(i + 1) > hi) {
      return false;
    }
    // Bytes after the second need only the 10xxxxxx continuation pattern.
    for (std::size_t k = 2; k <= n; ++k) {
      if ((b(i + k) & 0xC0) != 0x80) {
        return false;
      }
    }
    i += n + 1;
  }
  return true;
}

TEST(JsonQuote, EscapesControlBytesAndKeepsUtf8) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"click id:tr-flip", "\"click id:tr-flip\""},
      {"a\"b\\c\td", "\"a\\\"b\\\\c\\td\""},
      {"\n\r\x1f\x01\x7f", "\"\\n\\r\\u001f\\u0001\x7f\""},
      {std::string("x\0y", 3), "\"x\\u0000y\""},
      {"\xC3\xA9\xF0\x9F\x98\x80", "\"\xC3\xA9\xF0\x9F\x98\x80\""},
      // Bytes that are no UTF-8 become U+FFFD, one per byte that cannot start a sequence.
      {"a\xFF"
       "b",
       "\"a\xEF\xBF\xBD"
       "b\""},
      {"\xC3", "\"\xEF\xBF\xBD\""},
      {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(JsonQuote(text), expected);
  }
  // All 256 byte values in one string must still quote into valid UTF-8.
  std::string everyByte;
  for (int i = 0; i < 256; ++i) {
    everyByte += static_cast<char>(i);
  }
  EXPECT_TRUE(IsValidUtf8(JsonQuote(everyByte)));
}

TEST(FormatFixed, IgnoresTheLocaleAndStaysBounded) {
  const fakes::CommaLocale comma;
  ASSERT_TRUE(comma.Active());
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 0.5);
  // The snprintf result proves the comma locale is in force before FormatFixed is checked against
  // it.
  ASSERT_STREQ(probe, "0,5") << "the C library itself follows the comma locale";
  EXPECT_EQ(FormatFixed(0.5, 4), "0.5000");
  EXPECT_EQ(FormatFixed(3.519, 2), "3.52");
  EXPECT_EQ(FormatFixed(-2.5, 0), "-2");
  EXPECT_EQ(FormatFixed(1234567.0, 0), "1234567");
  // The largest double has 309 integer digits, yet the result is held to 63 characters.
  EXPECT_EQ(FormatFixed(std::numeric_limits<double>::max(), 0).size(), 63u);
}

TEST(TimeArithmetic, RoundsHalvesAwayAndSaturates) {
  EXPECT_EQ(RoundToInt32(2.5), 3);
  EXPECT_EQ(RoundToInt32(1.49), 1);
  EXPECT_EQ(RoundToInt32(-2.5), -3);
  EXPECT_EQ(RoundToInt32(1e300), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(RoundToInt32(-1e300), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(RoundToInt32(std::nan("")), 0);
  constexpr Instant kMax = std::numeric_limits<Instant>::max();
  // Instant counts nanoseconds: 1000 plus 1.5 s is 1000 + 1,500,000,000.
  EXPECT_EQ(AddSeconds(1000, 1.5), 1'500'001'000);
  // 1.9 ns becomes 1, not 2.
  EXPECT_EQ(AddSeconds(0, 0.0000000019), 1) << "truncated toward zero";
  EXPECT_EQ(AddSeconds(5, 1e300), kMax);
  EXPECT_EQ(AddSeconds(kMax - 10, 1.0), kMax);
  EXPECT_EQ(AddSeconds(std::numeric_limits<Instant>::min() + 5, -1.0), std::numeric_limits<Instant>::min());
}

} // namespace
} // namespace mwui
