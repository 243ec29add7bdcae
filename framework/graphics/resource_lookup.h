// How the graphics layer finds fonts and images: a lookup from a file name to embedded bytes.
// Tests inject their own lookup; the product uses the resources compiled into the binary.
#pragma once

#include <functional>
#include <span>
#include <string_view>

namespace iplug::igraphics {

using ResourceBytes = std::span<const unsigned char>;
// Returns empty bytes when the file is absent. The bytes must stay valid while the lookup lives.
using ResourceLookup = std::function<ResourceBytes(std::string_view fileName)>;

// The lookup into the fonts and images embedded in the binary. Any thread.
[[nodiscard]] ResourceLookup EmbeddedResourceLookup();

} // namespace iplug::igraphics
