#include "framework/graphics/shared_images.h"

namespace iplug::igraphics {

const std::shared_ptr<SharedImages>& SharedImages::Default() {
  static const std::shared_ptr<SharedImages> cache = std::make_shared<SharedImages>();
  return cache;
}

std::shared_ptr<const BitmapImage> SharedImages::Get(const std::string& key, const Decode& decode) {
  {
    std::unique_lock lock(mLock);
    Entry& entry = mEntries[key];
    mDecoded.wait(lock, [&entry] { return !entry.decoding; });
    if (auto image = entry.image.lock()) {
      return image;
    }
    entry.decoding = true;
  }
  std::shared_ptr<const BitmapImage> image;
  try {
    image = decode();
  } catch (...) {
    const std::lock_guard lock(mLock);
    mEntries[key].decoding = false;
    mDecoded.notify_all();
    throw;
  }
  const std::lock_guard lock(mLock);
  Entry& entry = mEntries[key]; // std::map keeps the entry where it was
  entry.image = image;
  entry.decoding = false;
  mDecoded.notify_all();
  return image;
}

} // namespace iplug::igraphics
