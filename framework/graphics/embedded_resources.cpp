/*
 * Returns a lookup that asks the resource table by file name; null data or zero size give empty
 * bytes.
 */
#include "framework/graphics/resource_lookup.h"

#include "resources/resource_table.h"

namespace iplug::igraphics {

ResourceLookup EmbeddedResourceLookup() {
  return [](std::string_view fileName) -> ResourceBytes {
    const res::Blob blob = res::FindResource(fileName);
    return blob.data && blob.size ? ResourceBytes(blob.data, blob.size) : ResourceBytes();
  };
}

} // namespace iplug::igraphics
