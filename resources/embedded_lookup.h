// The fonts and art compiled into the binary as the graphics layer's resource lookup; the program and
// the module install it as the default before their first editor.
#pragma once

#include "framework/graphics/resource_lookup.h"

namespace res {

// Looks names up through FindResource (ASCII case ignored). Any thread.
[[nodiscard]] iplug::igraphics::ResourceLookup EmbeddedResourceLookup();

} // namespace res
