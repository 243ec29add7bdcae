// Text conversion between the project's UTF-8 strings and the UTF-16 strings of the VST3 interface.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "framework/vst3/abi/funknown.h"

namespace iplug::vst3 {

// Any thread. Writes `text` into `dst` (room for `capacity` units), always terminated; a text that
// does not fit is cut before the last whole character. Malformed UTF-8 becomes U+FFFD.
void CopyUtf8ToUtf16(std::string_view text, Steinberg::char16* dst, std::size_t capacity) noexcept;

// Any thread. Reads a terminated UTF-16 string of at most `capacity` units; unpaired surrogates
// become U+FFFD.
[[nodiscard]] std::string Utf16ToUtf8(const Steinberg::char16* src, std::size_t capacity);

// Any thread. Copies a terminated byte string, cut to fit and always terminated.
void CopyAscii(std::string_view text, Steinberg::char8* dst, std::size_t capacity) noexcept;

} // namespace iplug::vst3
