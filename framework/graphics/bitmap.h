// Decoded images and the IBitmap handle that controls keep. Pixels are immutable once decoded, so a
// bitmap may be copied freely; the graphics object caches one image per file name.
#pragma once

#include "framework/graphics/pixel_memory.h"

#include <cstdint>
#include <memory>
#include <string>

namespace iplug::igraphics {

// Pixels of one image, returned to the system when the image is let go (pixel_memory.h).
class PixelBuffer {
public:
  PixelBuffer() = default;
  PixelBuffer(PixelMemory bytes, std::size_t size) : mBytes(std::move(bytes)), mSize(size) {}
  std::uint8_t* data() { return mBytes.get(); }
  const std::uint8_t* data() const { return mBytes.get(); }
  std::size_t size() const { return mSize; }

private:
  PixelMemory mBytes;
  std::size_t mSize = 0;
};

// Premultiplied 32-bit ARGB pixels in native byte order, rows `stride` bytes apart (cairo's ARGB32 layout).
struct BitmapImage {
  int width = 0;
  int height = 0;
  int stride = 0;
  PixelBuffer pixels;
};

class IBitmap {
public:
  IBitmap() = default;
  IBitmap(std::shared_ptr<const BitmapImage> image, std::string name, int nStates = 1,
          bool framesHorizontal = false, float scale = 1.f)
      : mImage(std::move(image)), mName(std::move(name)), mN(nStates), mFramesHorizontal(framesHorizontal),
        mScale(scale > 0.f ? scale : 1.f) {}

  // Size in logical pixels; 0 when the bitmap is missing or could not be decoded.
  int W() const { return mImage ? static_cast<int>(static_cast<float>(mImage->width) / mScale) : 0; }
  int H() const { return mImage ? static_cast<int>(static_cast<float>(mImage->height) / mScale) : 0; }
  int N() const { return mN; }
  bool GetFramesAreHorizontal() const { return mFramesHorizontal; }
  float GetScale() const { return mScale; }
  const std::string& GetName() const { return mName; }
  bool IsValid() const { return mImage != nullptr; }
  const BitmapImage* GetImage() const { return mImage.get(); }

private:
  std::shared_ptr<const BitmapImage> mImage;
  std::string mName;
  int mN = 1;
  bool mFramesHorizontal = false;
  float mScale = 1.f;
};

} // namespace iplug::igraphics
