#include "framework/graphics/shared_images.h"

#include <algorithm>
#include <iterator>

namespace iplug::igraphics {

const std::shared_ptr<SharedImages>& SharedImages::Default() {
  static const std::shared_ptr<SharedImages> cache = std::make_shared<SharedImages>();
  return cache;
}

std::shared_ptr<const BitmapImage> SharedImages::Get(const std::string& key, const Decode& decode,
                                                     bool* decoded) {
  if (decoded != nullptr) {
    *decoded = false;
  }
  std::list<Kept> evicted; // unmapped after the lock is let go
  {
    std::unique_lock lock(mLock);
    Entry& entry = mEntries[key];
    mDecoded.wait(lock, [&entry] { return !entry.decoding; });
    if (auto image = entry.image.lock()) {
      KeepLocked(key, image, evicted);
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
  if (decoded != nullptr) {
    *decoded = true;
  }
  const std::lock_guard lock(mLock);
  Entry& entry = mEntries[key]; // std::map keeps the entry where it was
  entry.image = image;
  entry.decoding = false;
  if (image) {
    KeepLocked(key, image, evicted);
  }
  mDecoded.notify_all();
  return image;
}

void SharedImages::KeepLocked(const std::string& key, std::shared_ptr<const BitmapImage> image,
                              std::list<Kept>& evicted) {
  const auto same = std::find_if(mKept.begin(), mKept.end(), [&key](const Kept& k) { return k.key == key; });
  if (same != mKept.end()) {
    mKept.splice(mKept.begin(), mKept, same);
    return;
  }
  mKeptBytes += image->pixels.size();
  mKept.push_front({key, std::move(image)});
  // The image just used stays even when it alone is over the bound: it is on screen.
  while (mKeptBytes > mKeptBytesLimit && mKept.size() > 1) {
    mKeptBytes -= mKept.back().image->pixels.size();
    evicted.splice(evicted.end(), mKept, std::prev(mKept.end()));
  }
}

std::size_t SharedImages::KeptBytes() const {
  const std::lock_guard lock(mLock);
  return mKeptBytes;
}

bool SharedImages::Keeps(const std::string& key) const {
  const std::lock_guard lock(mLock);
  return std::any_of(mKept.begin(), mKept.end(), [&key](const Kept& k) { return k.key == key; });
}

void SharedImages::TakeKeptLocked(std::list<Kept>& released) {
  released.splice(released.end(), mKept);
  mKeptBytes = 0;
}

void SharedImages::ReleaseKept() {
  std::list<Kept> released; // the pixels are unmapped after the lock is let go
  const std::lock_guard lock(mLock);
  TakeKeptLocked(released);
}

SharedImages::Use SharedImages::AddUser() {
  const std::lock_guard lock(mLock);
  ++mUsers;
  return Use(*this);
}

void SharedImages::EndUse() {
  std::list<Kept> released; // the pixels are unmapped after the lock is let go
  const std::lock_guard lock(mLock);
  // Checked under the lock, so that a user added meanwhile on another thread keeps what it may need.
  if (--mUsers == 0) {
    TakeKeptLocked(released);
  }
}

SharedImages::Use& SharedImages::Use::operator=(Use&& other) noexcept {
  if (this != &other) {
    if (mImages != nullptr) {
      mImages->EndUse();
    }
    mImages = std::exchange(other.mImages, nullptr);
  }
  return *this;
}

SharedImages::Use::~Use() {
  if (mImages != nullptr) {
    mImages->EndUse();
  }
}

} // namespace iplug::igraphics
