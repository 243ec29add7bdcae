// The fonts and art compiled into the binary as the graphics layer's resource lookup; the program and
// the module install it as the default before their first editor.
#pragma once

#include "framework/graphics/resource_lookup.h"

namespace res {

// Looks names up through FindResource (ASCII case ignored). Any thread.
[[nodiscard]] iplug::igraphics::ResourceLookup EmbeddedResourceLookup();

// Lets the process's mapping of the whole pages of embedded bytes go; the next read maps them again from
// the binary (they stay in the system's file cache). Bytes not inside the embedded files are left alone.
// Installed with the lookup, so that the packed art of every flavor shown does not stay resident. Any thread.
void ReleaseEmbeddedPages(iplug::igraphics::ResourceBytes bytes);

namespace detail {
// Whether `address` lies in a mapping of a file (the binary as the dynamic linker maps it), whose pages a
// discard maps again from the file, rather than in anonymous memory, whose discarded pages read as zeroes.
// Any thread.
[[nodiscard]] bool InFileMapping(const void* address);
// Lets the process's mapping of the whole pages inside the bytes go: discarded when they are `fromFile`,
// otherwise reclaimed so that they read back the same (left alone on a kernel that cannot). Any thread.
void ReleaseWholePages(iplug::igraphics::ResourceBytes bytes, bool fromFile);
} // namespace detail

} // namespace res
