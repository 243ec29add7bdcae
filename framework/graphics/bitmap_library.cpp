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

// Decodes the file found by `lookup` and tells `release` its bytes are done with.
std::shared_ptr<const BitmapImage> DecodeFile(const ResourceLookup& lookup, const ResourceRelease& release,
                                              std::string_view fileName, int threads) {
  const ResourceBytes bytes = lookup(fileName);
  auto image = DecodeImage(bytes, threads);
  if (release && !bytes.empty()) {
    release(bytes);
  }
  return image;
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

BitmapLibrary::BitmapLibrary(ResourceLookup lookup, std::shared_ptr<SharedImages> shared,
                             ResourceRelease release)
    : mLookup(std::move(lookup)), mRelease(std::move(release)) {
  UseShared(std::move(shared));
}

BitmapLibrary::~BitmapLibrary() {
  // The decode ahead stops before the use ends, so that nothing is kept after the last user went.
  StopPrefetch();
  UseShared(nullptr);
}

void BitmapLibrary::UseShared(std::shared_ptr<SharedImages> shared) {
  SharedImages::Use use = shared ? shared->AddUser() : SharedImages::Use{};
  mUse = std::move(use); // the old use ends after the new one began, while its cache is still held
  mShared = std::move(shared);
}

std::shared_ptr<const BitmapImage> BitmapLibrary::Decode(const std::string& key, std::string_view fileName) {
  if (!mLookup) {
    return nullptr;
  }
  bool decoded = false;
  auto image = mShared->Get(
      key, [&] { return DecodeFile(mLookup, mRelease, fileName, WaitedForDecodeThreads()); }, &decoded);
  if (decoded) {
    ++mDecodes;
  }
  return image;
}

IBitmap BitmapLibrary::Load(std::string_view fileName, int nStates, bool framesHorizontal, float scale) {
  const std::string key = ToLowerAscii(fileName);
  std::shared_ptr<const BitmapImage> image;
  if (!mUndecodable.contains(key)) {
    image = Decode(key, fileName);
    if (!image) {
      mUndecodable.insert(key);
    }
  }
  return IBitmap(std::move(image), std::string(fileName), nStates, framesHorizontal, scale);
}

void BitmapLibrary::Prefetch(std::vector<std::string> fileNames) {
  // A relayout asks again for what is being decoded; stopping that would block the UI thread.
  if (!mLookup || !mPrefetchDone.load(std::memory_order_acquire)) {
    return;
  }
  WaitForPrefetch(); // the last list is done: this only reaps its thread
  mPrefetchDone.store(false, std::memory_order_relaxed);
  // The thread works on copies, so that it never touches what the UI thread changes meanwhile; it decodes
  // on one core, leaving the others to the host and its audio.
  mPrefetcher = std::thread(
      [this, names = std::move(fileNames), lookup = mLookup, release = mRelease, shared = mShared] {
        for (const std::string& name : names) {
          if (mStopPrefetch.load(std::memory_order_relaxed)) {
            break;
          }
          static_cast<void>(
              shared->Get(ToLowerAscii(name), [&] { return DecodeFile(lookup, release, name, 1); }));
        }
        mPrefetchDone.store(true, std::memory_order_release);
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
  mRelease = {};
  UseShared(std::make_shared<SharedImages>());
}

void BitmapLibrary::Clear() {
  StopPrefetch();
  mUndecodable.clear();
}

} // namespace iplug::igraphics
