// How the art is stored in the binary and turned into pixels. The art generator draws PNG files; the
// build packs each into premultiplied ARGB32 rows (the pixels a PNG decode gives, ready for cairo), cut
// into horizontal strips that are LZ4-compressed one by one. A strip decompresses at memory speed and
// the strips of one image decompress on several threads at once, where inflating and un-filtering a PNG
// is serial and several times slower. The packed file keeps its PNG's name; its first bytes tell it apart.
#pragma once

#include "framework/graphics/pixel_memory.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace iplug::igraphics::codec {

using Bytes = std::span<const unsigned char>;

// Premultiplied ARGB32 in native byte order, rows `width * 4` bytes apart (cairo's ARGB32 layout).
struct Pixels {
  int width = 0;
  int height = 0;
  PixelMemory data;

  std::size_t Stride() const { return static_cast<std::size_t>(width) * 4; }
  std::size_t Size() const { return Stride() * static_cast<std::size_t>(height); }
};

// The packed file: this header, `strips` little-endian uint32 compressed sizes, then the strips in order.
// Strip i holds rows [i * stripRows, min(height, (i + 1) * stripRows)).
struct PackedHeader {
  char magic[8];
  std::uint32_t width;
  std::uint32_t height;
  std::uint32_t stripRows;
  std::uint32_t strips;
};
static_assert(sizeof(PackedHeader) == 24);
inline constexpr char kPackedMagic[8] = {'P', 'A', 'C', 'K', 'P', 'I', 'X', '1'};
// Larger images are refused, so that sizes stay far from overflow.
inline constexpr std::uint32_t kMaxSide = 16384;

// Decodes PNG (or any format stb_image reads) into premultiplied pixels, colour rounded to nearest.
// False when the bytes do not decode. Any thread.
[[nodiscard]] bool DecodePng(Bytes bytes, Pixels& out);

[[nodiscard]] bool IsPacked(Bytes bytes);
// Unpacks a packed file on up to `threads` threads (the caller's included). False when the file is
// malformed or truncated; `out` is then left empty. Any thread.
[[nodiscard]] bool Unpack(Bytes bytes, Pixels& out, int threads);

// Decodes either form. Any thread.
[[nodiscard]] bool DecodeAny(Bytes bytes, Pixels& out, int threads);

} // namespace iplug::igraphics::codec
