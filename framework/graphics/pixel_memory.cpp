#include "framework/graphics/pixel_memory.h"

#include <sys/mman.h>
#include <unistd.h>

namespace iplug::igraphics {
namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

std::size_t PageRounded(std::size_t size) {
  static const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return (size + page - 1) / page * page;
}

void* Map(std::size_t size) {
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

} // namespace

void UnmapPixels::operator()(std::uint8_t* bytes) const noexcept {
  if (bytes != nullptr) {
    munmap(bytes, PageRounded(size));
  }
}

PixelMemory AllocatePixels(std::size_t size) {
  const std::size_t mapped = PageRounded(size == 0 ? 1 : size);
  if (mapped < kHugePage) {
    return PixelMemory(static_cast<std::uint8_t*>(Map(mapped)), UnmapPixels{size});
  }
  // Map a huge page more than needed, then give back what lies before the first 2 MiB boundary and after
  // the buffer. Only whole 2 MiB blocks inside the buffer get huge pages, so the memory used stays the same.
  auto* raw = static_cast<std::uint8_t*>(Map(mapped + kHugePage));
  if (raw == nullptr) {
    return PixelMemory(nullptr, UnmapPixels{size});
  }
  const auto begin = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (begin + kHugePage - 1) & ~(kHugePage - 1);
  if (aligned > begin) {
    munmap(raw, aligned - begin);
  }
  const std::uintptr_t end = aligned + mapped;
  const std::uintptr_t rawEnd = begin + mapped + kHugePage;
  if (rawEnd > end) {
    munmap(reinterpret_cast<void*>(end), rawEnd - end);
  }
  const std::uintptr_t wholeBlocks = (aligned + size) & ~(kHugePage - 1);
  if (wholeBlocks > aligned) {
    static_cast<void>(madvise(reinterpret_cast<void*>(aligned), wholeBlocks - aligned, MADV_HUGEPAGE));
  }
  return PixelMemory(reinterpret_cast<std::uint8_t*>(aligned), UnmapPixels{size});
}

} // namespace iplug::igraphics
