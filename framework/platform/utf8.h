// Text as the project holds it (UTF-8) and as some interfaces want it (UTF-16): one decoder of each with
// one rule for malformed input, the encoders, and the surrogate pairs between them. Any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// Decodes the character at `at` (before the end of `text`) and moves `at` past it. Malformed input reads as
// U+FFFD, one for each maximal ill-formed subsequence (the longest start of a well-formed sequence found
// there, else one byte), as Unicode recommends: overlong forms, surrogates and values above U+10FFFF are
// malformed, so decoded text is always well-formed.
[[nodiscard]] char32_t DecodeUtf8(std::string_view text, std::size_t& at) noexcept;
// Appends the UTF-8 of one character to `out`; nothing for a surrogate or a value above U+10FFFF.
void AppendUtf8(std::string& out, char32_t c);

// Decodes the character at `at` (before the end of `text`) and moves `at` past it: a surrogate pair is one
// character, and a surrogate without its partner reads as U+FFFD.
[[nodiscard]] char32_t DecodeUtf16(std::u16string_view text, std::size_t& at) noexcept;
// Writes the UTF-16 of one character into `units` and returns how many it took: two (a surrogate pair)
// above U+FFFF, else one.
std::size_t EncodeUtf16(char32_t c, char16_t units[2]) noexcept;

// Whole texts, by the rules above.
[[nodiscard]] std::u16string Utf8ToUtf16(std::string_view text);
[[nodiscard]] std::string Utf16ToUtf8(std::u16string_view text);

} // namespace platform
