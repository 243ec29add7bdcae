#include "framework/graphics/bitmap_library.h"

#include "framework/graphics/font_library.h"

#include "framework/graphics/pixel_codec.h"

#include <algorithm>

namespace iplug::igraphics {
namespace {

// The UI thread waits for a decode, so it may use every core; more than four gain little on one image.
int WaitedForDecodeThreads() {
  return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
}

} // namespace

std::shared_ptr<const BitmapImage> DecodeImage(ResourceBytes bytes, int threads) {
  codec::Pixels pixels;
  if (!codec::DecodeAny(bytes, pixels, threads)) {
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

std::shared_ptr<const BitmapImage> DecodeImage(ResourceBytes bytes) {
  return DecodeImage(bytes, WaitedForDecodeThreads());
}

BitmapLibrary::~BitmapLibrary() {
  StopPrefetch();
}

std::shared_ptr<const BitmapImage> BitmapLibrary::Decode(const std::string& key, std::string_view fileName) {
  if (!mLookup) {
    return nullptr;
  }
  return mShared->Get(key, [&] { return DecodeImage(mLookup(fileName)); });
}

IBitmap BitmapLibrary::Load(std::string_view fileName, int nStates, bool framesHorizontal, float scale) {
  const std::string key = ToLowerAscii(fileName);
  auto it = mImages.find(key);
  if (it == mImages.end()) {
    ++mDecodes;
    it = mImages.emplace(key, Decode(key, fileName)).first;
  }
  return IBitmap(it->second, std::string(fileName), nStates, framesHorizontal, scale);
}

void BitmapLibrary::Prefetch(std::vector<std::string> fileNames) {
  // A relayout asks again for what is being (or was) decoded; stopping that would block the UI thread.
  if (mPrefetcher.joinable() || !mLookup) {
    return;
  }
  // The thread works on copies, so that it never touches what the UI thread changes meanwhile; it decodes
  // on one core, leaving the others to the host and its audio.
  mPrefetcher = std::thread([this, names = std::move(fileNames), lookup = mLookup, shared = mShared] {
    for (const std::string& name : names) {
      if (mStopPrefetch.load(std::memory_order_relaxed)) {
        return;
      }
      auto image = shared->Get(ToLowerAscii(name), [&] { return DecodeImage(lookup(name), 1); });
      if (image) {
        mPrefetched.push_back(std::move(image));
      }
    }
  });
}

void BitmapLibrary::WaitForPrefetch() {
  if (mPrefetcher.joinable()) {
    mPrefetcher.join();
  }
}

void BitmapLibrary::StopPrefetch() {
  mStopPrefetch = true;
  WaitForPrefetch();
  mStopPrefetch = false;
}

void BitmapLibrary::SetLookup(ResourceLookup lookup) {
  StopPrefetch();
  mLookup = std::move(lookup);
  mShared = std::make_shared<SharedImages>();
}

void BitmapLibrary::Clear() {
  StopPrefetch();
  mImages.clear();
  mPrefetched.clear();
}

} // namespace iplug::igraphics
