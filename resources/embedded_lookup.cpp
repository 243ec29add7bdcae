#include "resources/embedded_lookup.h"

#include "resources/resource_table.h"

namespace res {

iplug::igraphics::ResourceLookup EmbeddedResourceLookup() {
  return [](std::string_view fileName) -> iplug::igraphics::ResourceBytes {
    const Blob blob = FindResource(fileName);
    return blob.data && blob.size ? iplug::igraphics::ResourceBytes(blob.data, blob.size)
                                  : iplug::igraphics::ResourceBytes();
  };
}

} // namespace res
