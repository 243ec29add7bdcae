#include "framework/graphics/bitmap_library.h"

#include "framework/graphics/font_library.h"

#include "resources/pixel_codec.h"

#include <algorithm>
#include <thread>

namespace iplug::igraphics {
namespace {

// The UI thread waits for a decode, so it may use every core; more than four gain little on one image.
int DecodeThreads() {
  return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
}

} // namespace

std::shared_ptr<const BitmapImage> DecodeImage(ResourceBytes bytes) {
  res::Pixels pixels;
  if (!res::DecodeAny(bytes, pixels, DecodeThreads())) {
    return nullptr;
  }
  auto image = std::make_shared<BitmapImage>();
  image->width = pixels.width;
  image->height = pixels.height;
  image->stride = static_cast<int>(pixels.Stride());
  const std::size_t size = pixels.Size();
  image->pixels = PixelBuffer(std::move(pixels.data), size);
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
