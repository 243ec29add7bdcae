// The one UTF-8 and UTF-16 codec: malformed bytes read as one U+FFFD per maximal ill-formed subsequence,
// surrogate pairs join and split, and a lone surrogate reads as U+FFFD.
#include "framework/platform/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::DecodeUtf8;
using platform::kReplacementCharacter;

// A one-letter alias keeps the expected code-point lists in the case table short enough to read as
// rows.
constexpr char32_t R = kReplacementCharacter;

// Decodes a whole string by calling DecodeUtf8 repeatedly: each call returns one code point and
// moves at past the bytes it used. A call that consumed nothing would leave the loop spinning on
// the same byte, so the check names that call.
std::u32string DecodeAll(std::string_view text) {
  std::u32string out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t before = at;
    out += DecodeUtf8(text, at);
    EXPECT_GT(at, before) << "every call moves on";
  }
  return out;
}

// One decoding case: a label shown on failure, the raw bytes, and the code points they must decode
// to.
struct Utf8Case {
  const char* what;
  std::string bytes;
  std::u32string decoded;
};

// A lead byte followed by a byte outside the range it allows is replaced on its own, and each
// stray continuation byte after it gets its own U+FFFD. A sequence that is valid so far but stops
// early gets a single U+FFFD for the whole prefix.
TEST(Utf8, EachMaximalIllFormedSubsequenceReadsAsOneReplacement) {
  const std::vector<Utf8Case> cases = {
      {"ASCII", "Ab", U"Ab"},
      {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", U"\u00E9\u20AC\U0001F600"},
      {"the edges of the ranges", "\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF",
       U"\uD7FF\uE000\uFFFF\U0010FFFF"},
      {"a byte no sequence starts with",
       "a\xFF"
       "b",
       {U'a', R, U'b'}},
      {"a lone continuation byte", "\x80\xBF", {R, R}},
      {"an overlong two-byte form", "\xC0\xAF", {R, R}},
      {"an overlong three-byte form", "\xE0\x80\xAF", {R, R, R}},
      {"an overlong four-byte form", "\xF0\x8F\xBF\xBF", {R, R, R, R}},
      {"an encoded surrogate", "\xED\xA0\x80", {R, R, R}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
      {"a lead byte past F4", "\xF5\x80", {R, R}},
      {"cut off at the end", "\xE2\x82", {R}},
      {"cut off by a character",
       "\xF0\x9F\x98"
       "A",
       {R, U'A'}},
      {"cut off by another sequence", "\xF0\x9F\xC3\xA9", {R, U'\u00E9'}},
      {"a lead byte at the end", "x\xC3", {U'x', R}},
  };
  for (const Utf8Case& c : cases) {
    EXPECT_EQ(DecodeAll(c.bytes), c.decoded) << c.what;
  }
}

// Every byte value from 0 to 255 in order, so no non-ASCII byte is followed by a continuation that
// could complete it.
TEST(Utf8, DecodedTextEncodesBackToWellFormedUtf8) {
  std::string everyByte;
  for (int i = 0; i < 256; ++i) {
    everyByte += static_cast<char>(i);
  }
  std::string encoded;
  for (const char32_t c : DecodeAll(everyByte)) {
    platform::AppendUtf8(encoded, c);
  }
  // Re-decoding the re-encoded text puts its first U+FFFD at the same index as the first decode
  // did.
  EXPECT_EQ(DecodeAll(encoded).find(R), DecodeAll(everyByte).find(R));
  EXPECT_EQ(std::string(encoded.begin(), encoded.begin() + 128), everyByte.substr(0, 128));
  // 128 ASCII bytes plus 128 replacements of three bytes each: 128 + 384 = 512.
  EXPECT_EQ(encoded.size(), 128 + 128 * 3u) << "ASCII as it was, then one U+FFFD per other byte";

  std::string none;
  platform::AppendUtf8(none, 0xD800);
  platform::AppendUtf8(none, 0xDFFF);
  platform::AppendUtf8(none, 0x110000);
  EXPECT_EQ(none, "") << "no surrogate and nothing above U+10FFFF is written";
}

// A high surrogate must be followed by a low one to join. A high one followed by anything else, a
// low one alone, a reversed pair and a high one at the end each become one U+FFFD.
TEST(Utf16, SurrogatePairsJoinAndSplitAndALoneSurrogateReadsAsReplacement) {
  const std::vector<std::pair<std::u16string, std::string>> cases = {
      {u"a\u00E9\u20AC", "a\xC3\xA9\xE2\x82\xAC"},
      {u"\U0001F600\U0010FFFF\U00010000", "\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\xF0\x90\x80\x80"},
      {std::u16string{u'\xD83D', u'x'}, "\xEF\xBF\xBDx"},
      {std::u16string{u'x', u'\xDE00'}, "x\xEF\xBF\xBD"},
      {std::u16string{u'\xDE00', u'\xD83D'}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {std::u16string{u'\xD83D'}, "\xEF\xBF\xBD"},
  };
  for (const auto& [utf16, utf8] : cases) {
    EXPECT_EQ(platform::Utf16ToUtf8(utf16), utf8) << utf8;
  }
  // The reverse direction forms a surrogate pair for the four-byte character and replaces the
  // invalid byte.
  EXPECT_EQ(platform::Utf8ToUtf16("a\xF0\x9F\x98\x80\xFF"), u"a\U0001F600\uFFFD");
}

} // namespace
