// Text helpers of the results file: JSON strings that stay valid UTF-8 whatever bytes they are given, and
// number formatting that ignores the process locale. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mwui {

// A JSON string of the text. Bytes that are not part of a well-formed UTF-8 sequence are written as
// U+FFFD, so a line stays valid UTF-8 even when a script holds arbitrary bytes.
[[nodiscard]] std::string JsonQuote(std::string_view text);

// The value with a fixed number of decimals, like "%.Nf" in the classic locale, cut to at most 63
// characters.
[[nodiscard]] std::string FormatFixed(double value, int decimals);

// Rounds to the nearest integer, halves away from zero, clamped into the 32-bit range (NaN gives 0).
[[nodiscard]] std::int32_t RoundToInt32(double value);

// Nanosecond instants of a steady clock and saturating arithmetic on them, so that huge but finite
// durations from a script never overflow.
using Instant = std::int64_t;
[[nodiscard]] Instant AddSeconds(Instant instant, double seconds);

} // namespace mwui
