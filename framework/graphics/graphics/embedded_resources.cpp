/*
 * Returns a lookup that asks the resource table by file name, giving empty bytes when nothing is
 * found or the build has no resources.
 */
#include "graphics/resource_lookup.h"

#if TARRAGON_HAVE_RESOURCES
#include "resources/resource_table.h"
#endif

namespace iplug {

ResourceLookup EmbeddedResourceLookup() {
#if TARRAGON_HAVE_RESOURCES
  return [](std::string_view fileName) -> ResourceBytes {
    const res::Blob blob = res::FindResource(fileName);
    return blob.data && blob.size ? ResourceBytes(blob.data, blob.size) : ResourceBytes();
  };
#else
  return [](std::string_view) { return ResourceBytes(); };
#endif
}

} // namespace iplug
