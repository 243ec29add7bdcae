#include "framework/graphics/bitmap_library.h"

#include "framework/graphics/font_library.h"

#include <cairo.h>
#include <climits>
#include <cstring>
#include <stb_image.h>

namespace iplug::igraphics {

std::shared_ptr<const BitmapImage> DecodeImage(ResourceBytes bytes) {
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    return nullptr;
  }
  int w = 0, h = 0, channels = 0;
  unsigned char* rgba =
      stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
  if (!rgba) {
    return nullptr;
  }
  auto image = std::make_shared<BitmapImage>();
  image->width = w;
  image->height = h;
  image->stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w);
  image->pixels.assign(static_cast<std::size_t>(image->stride) * static_cast<std::size_t>(h), 0);
  for (int y = 0; y < h; ++y) {
    const unsigned char* src = rgba + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * 4;
    auto* dst =
        reinterpret_cast<std::uint32_t*>(image->pixels.data() + static_cast<std::size_t>(y) * image->stride);
    for (int x = 0; x < w; ++x) {
      const std::uint32_t a = src[4 * x + 3];
      // cairo wants colour premultiplied by alpha, rounded to nearest.
      const auto pm = [a](std::uint32_t c) { return (c * a + 127) / 255; };
      dst[x] = (a << 24) | (pm(src[4 * x]) << 16) | (pm(src[4 * x + 1]) << 8) | pm(src[4 * x + 2]);
    }
  }
  stbi_image_free(rgba);
  return image;
}

IBitmap BitmapLibrary::Load(std::string_view fileName, int nStates, bool framesHorizontal, float scale) {
  const std::string key = ToLowerAscii(fileName);
  auto it = mImages.find(key);
  if (it == mImages.end()) {
    ++mDecodes;
    std::shared_ptr<const BitmapImage> image = mLookup ? DecodeImage(mLookup(fileName)) : nullptr;
    it = mImages.emplace(key, std::move(image)).first;
  }
  return IBitmap(it->second, std::string(fileName), nStates, framesHorizontal, scale);
}

} // namespace iplug::igraphics
