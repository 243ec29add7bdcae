#include "resources/embedded_lookup.h"

#include "resource_entries.h"
#include "resources/resource_table.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <sys/mman.h>
#include <unistd.h>

// Reclaim: the kernel swaps out or drops the pages as memory pressure would, so their contents survive
// wherever they live. Linux 5.4 and later; older headers lack the name.
#ifndef MADV_PAGEOUT
#define MADV_PAGEOUT 21
#endif

namespace res {

iplug::igraphics::ResourceLookup EmbeddedResourceLookup() {
  return [](std::string_view fileName) -> iplug::igraphics::ResourceBytes {
    const Blob blob = FindResource(fileName);
    return blob.data && blob.size ? iplug::igraphics::ResourceBytes(blob.data, blob.size)
                                  : iplug::igraphics::ResourceBytes();
  };
}

void ReleaseEmbeddedPages(iplug::igraphics::ResourceBytes bytes) {
  // Only pages of the binary are let go: a caller's working memory is better left where it is.
  bool embedded = false;
  for (std::size_t i = 0; i < detail::kEntryCount && !embedded; ++i) {
    const detail::Entry& e = detail::kEntries[i];
    embedded = bytes.data() >= e.begin && bytes.data() + bytes.size() <= e.end;
  }
  if (!embedded) {
    return;
  }
  // Every embedded file lies in one segment of the binary, so where one is, all are; /proc is read once.
  static const bool fromFile = detail::InFileMapping(detail::kEntries[0].begin);
  detail::ReleaseWholePages(bytes, fromFile);
}

namespace detail {

bool InFileMapping(const void* address) {
  std::FILE* maps = std::fopen("/proc/self/maps", "re");
  if (maps == nullptr) {
    return false;
  }
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  bool fromFile = false;
  char line[4096];
  while (std::fgets(line, sizeof line, maps) != nullptr) {
    std::uintmax_t begin = 0;
    std::uintmax_t end = 0;
    std::uintmax_t inode = 0;
    // start-end perms offset major:minor inode [path]
    if (std::sscanf(line, "%jx-%jx %*s %*s %*s %ju", &begin, &end, &inode) == 3 && at >= begin && at < end) {
      fromFile = inode != 0;
      break;
    }
  }
  std::fclose(maps);
  return fromFile;
}

void ReleaseWholePages(iplug::igraphics::ResourceBytes bytes, bool fromFile) {
  static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(bytes.data());
  const std::uintptr_t first = (begin + page - 1) & ~(page - 1);
  const std::uintptr_t last = (begin + bytes.size()) & ~(page - 1);
  if (last <= first) {
    return;
  }
  void* const pages = reinterpret_cast<void*>(first);
  // Pages of a file are dropped outright: reclaim leaves alone those the kernel has yet to write back (a
  // plug-in just installed or built), about 40 MiB of packed art that would stay resident. A loader that
  // copied the binary into memory of its own gets reclaim, which never loses data.
  static_cast<void>(madvise(pages, last - first, fromFile ? MADV_DONTNEED : MADV_PAGEOUT));
}

} // namespace detail
} // namespace res
