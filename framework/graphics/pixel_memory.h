// Storage for decoded pixels, mapped from the kernel apart from the heap. Images run to tens of megabytes
// and come and go as the editor shows other art; freed heap blocks of that size stay with the process for
// reuse, so its resident size would never fall. A mapping is returned to the system the moment the image
// is let go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace iplug::igraphics {

struct UnmapPixels {
  std::size_t size = 0;
  void operator()(std::uint8_t* bytes) const noexcept;
};

// Bytes left uninitialised until written (the kernel gives zeroed pages, touched only when written).
using PixelMemory = std::unique_ptr<std::uint8_t[], UnmapPixels>;

// `size` bytes, or null when the system has no memory to give. Large buffers start on a 2 MiB boundary and
// ask for the kernel's huge pages: on a virtual machine the first touch of each 4 KiB page costs tens of
// microseconds, more than unpacking its pixels, and huge pages take 512 times fewer faults. Any thread.
[[nodiscard]] PixelMemory AllocatePixels(std::size_t size);

} // namespace iplug::igraphics
