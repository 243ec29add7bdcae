// How the graphics layer finds fonts and images: a lookup from a file name to bytes. The framework holds
// no resources of its own; the program or module installs the lookup into the ones compiled into it,
// before its first IGraphics, and tests may inject their own.
#pragma once

#include <functional>
#include <span>
#include <string_view>

namespace iplug::igraphics {

using ResourceBytes = std::span<const unsigned char>;
// Returns empty bytes when the file is absent. The bytes must stay valid while the lookup lives.
using ResourceLookup = std::function<ResourceBytes(std::string_view fileName)>;
// Told that bytes the lookup gave have been decoded and will not be read again soon. A lookup into pages
// it can read back (the binary's own) may let them go, so that art decoded once does not stay resident
// in its packed form too. The bytes stay valid.
using ResourceRelease = std::function<void(ResourceBytes bytes)>;

// Sets the lookup every IGraphics made afterwards starts with (IGraphics::SetResourceLookup replaces it
// for one), and what is told when its bytes have been decoded. Any thread; set it before the first
// IGraphics.
void SetDefaultResourceLookup(ResourceLookup lookup, ResourceRelease release = {});

// The lookup installed last; until one is, a lookup that finds nothing. Any thread.
[[nodiscard]] ResourceLookup DefaultResourceLookup();
// The release installed with it (empty when none). Any thread.
[[nodiscard]] ResourceRelease DefaultResourceRelease();

} // namespace iplug::igraphics
