#include "resources/embedded_lookup.h"

#include "resource_entries.h"
#include "resources/resource_table.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace res {

iplug::igraphics::ResourceLookup EmbeddedResourceLookup() {
  return [](std::string_view fileName) -> iplug::igraphics::ResourceBytes {
    const Blob blob = FindResource(fileName);
    return blob.data && blob.size ? iplug::igraphics::ResourceBytes(blob.data, blob.size)
                                  : iplug::igraphics::ResourceBytes();
  };
}

void ReleaseEmbeddedPages(iplug::igraphics::ResourceBytes bytes) {
  // Only read-only pages of the binary may be dropped: anywhere else (a heap buffer) the kernel would hand
  // back zeroes, so the bytes must be one embedded file's.
  bool embedded = false;
  for (std::size_t i = 0; i < detail::kEntryCount && !embedded; ++i) {
    const detail::Entry& e = detail::kEntries[i];
    embedded = bytes.data() >= e.begin && bytes.data() + bytes.size() <= e.end;
  }
  if (!embedded) {
    return;
  }
  static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(bytes.data());
  const std::uintptr_t first = (begin + page - 1) & ~(page - 1);
  const std::uintptr_t last = (begin + bytes.size()) & ~(page - 1);
  if (last > first) {
    static_cast<void>(madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED));
  }
}

} // namespace res
