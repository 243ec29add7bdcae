/*
 * Turns stored image bytes into premultiplied ARGB32 pixels, either by decoding a PNG through
 * stb_image or by unpacking the strip-compressed form. DecodeAny picks the path from the leading
 * magic bytes. Unpack checks the header and the strip size table, points each strip at its own
 * rows of one freshly allocated image, then hands the list to UnpackStrips, which shares it across
 * threads through an atomic counter. Both decoders clear out first, so it is left empty on any
 * failure.
 */
#include "framework/graphics/pixel_codec.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <lz4.h>
#include <stb_image.h>
#include <system_error>
#include <thread>

namespace iplug::igraphics::codec {
namespace {

// Little-endian read, independent of the host's byte order and of alignment.
std::uint32_t ReadU32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// One LZ4 block and the rows it must fill exactly; source points into the input bytes, target into
// the image.
struct Strip {
  const unsigned char* source;
  int sourceSize;
  std::uint8_t* target;
  int targetSize;
};

// Runs every strip once across `threads` threads; true when each decompressed to exactly its size.
bool UnpackStrips(const std::vector<Strip>& strips, int threads) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> ok{true};
  const auto work = [&] {
    // Each thread claims the next unclaimed index, so every strip is decompressed once, whatever
    // the thread count.
    for (std::size_t i = next++; i < strips.size(); i = next++) {
      const Strip& s = strips[i];
      const int n = LZ4_decompress_safe(reinterpret_cast<const char*>(s.source),
                                        reinterpret_cast<char*>(s.target), s.sourceSize, s.targetSize);
      // A negative result or a short strip marks the whole image failed; the other strips still
      // run.
      if (n != s.targetSize) {
        ok = false;
      }
    }
  };
  std::vector<std::thread> helpers;
  // Helpers beyond one per strip would have no work, and the caller counts as one: threads 8 with
  // 3 strips starts 2 helpers.
  const int wanted = std::clamp(threads, 1, static_cast<int>(strips.size())) - 1;
  for (int i = 0; i < wanted; ++i) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break; // no more threads to be had: the others and this one share the rest
    }
  }
  work();
  for (std::thread& t : helpers) {
    t.join();
  }
  return ok;
}

} // namespace

bool DecodePng(Bytes bytes, Pixels& out) {
  out = Pixels{};
  // stb_image takes the length as an int.
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    return false;
  }
  int w = 0, h = 0, channels = 0;
  unsigned char* rgba =
      stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
  if (!rgba) {
    return false;
  }
  Pixels p;
  p.width = w;
  p.height = h;
  p.data = AllocatePixels(p.Size());
  if (!p.data) {
    stbi_image_free(rgba);
    return false;
  }
  for (int y = 0; y < h; ++y) {
    const unsigned char* src = rgba + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * 4;
    auto* dst = reinterpret_cast<std::uint32_t*>(p.data.get() + static_cast<std::size_t>(y) * p.Stride());
    for (int x = 0; x < w; ++x) {
      const std::uint32_t a = src[4 * x + 3];
      // cairo wants colour premultiplied by alpha, rounded to nearest.
      const auto pm = [a](std::uint32_t c) { return (c * a + 127) / 255; };
      // Alpha in the top byte, then red, green and blue, as one native-order word.
      dst[x] = (a << 24) | (pm(src[4 * x]) << 16) | (pm(src[4 * x + 1]) << 8) | pm(src[4 * x + 2]);
    }
  }
  stbi_image_free(rgba);
  out = std::move(p);
  return true;
}

bool IsPacked(Bytes bytes) {
  return bytes.size() >= sizeof(PackedHeader) &&
         std::memcmp(bytes.data(), kPackedMagic, sizeof kPackedMagic) == 0;
}

bool Unpack(Bytes bytes, Pixels& out, int threads) {
  out = Pixels{};
  if (!IsPacked(bytes)) {
    return false;
  }
  const unsigned char* p = bytes.data() + sizeof kPackedMagic;
  const std::uint32_t width = ReadU32(p);
  const std::uint32_t height = ReadU32(p + 4);
  const std::uint32_t stripRows = ReadU32(p + 8);
  const std::uint32_t stripCount = ReadU32(p + 12);
  // The strip count must match the rows: height 100 with stripRows 32 needs exactly 4 strips.
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide || stripRows == 0 ||
      stripCount != (height + stripRows - 1) / stripRows) {
    return false;
  }
  const std::size_t tableEnd = sizeof(PackedHeader) + 4 * static_cast<std::size_t>(stripCount);
  if (bytes.size() < tableEnd) {
    return false;
  }
  Pixels image;
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.data = AllocatePixels(image.Size());
  if (!image.data) {
    return false;
  }
  std::vector<Strip> strips(stripCount);
  std::size_t offset = tableEnd;
  for (std::uint32_t i = 0; i < stripCount; ++i) {
    const std::uint32_t size = ReadU32(bytes.data() + sizeof(PackedHeader) + 4 * static_cast<std::size_t>(i));
    // offset never exceeds the input size here, so the subtraction cannot wrap; a size running
    // past the end or too big for an int fails the whole file.
    if (size > bytes.size() - offset || size > static_cast<std::uint32_t>(INT_MAX)) {
      return false;
    }
    const std::uint32_t firstRow = i * stripRows;
    // The last strip may be short: in the 100-row example strip 3 holds rows 96 to 99.
    const std::uint32_t rows = std::min(stripRows, height - firstRow);
    strips[i] = Strip{bytes.data() + offset, static_cast<int>(size),
                      image.data.get() + firstRow * image.Stride(), static_cast<int>(rows * image.Stride())};
    offset += size;
  }
  // Bytes left over after the last strip also make the file malformed.
  if (offset != bytes.size() || !UnpackStrips(strips, threads)) {
    return false;
  }
  out = std::move(image);
  return true;
}

bool DecodeAny(Bytes bytes, Pixels& out, int threads) {
  return IsPacked(bytes) ? Unpack(bytes, out, threads) : DecodePng(bytes, out);
}

} // namespace iplug::igraphics::codec
