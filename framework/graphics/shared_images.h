// Decoded images shared by every user of one cache, so that editors open side by side in one process (a
// host may show several instances) hold each image once, and a decode ahead of need on another thread
// and a load on the UI thread never decode the same image twice. An image lives as long as some bitmap
// holds it; beyond that the cache keeps the images used most recently, up to a bound in bytes, so that
// art shown a moment ago comes back without decoding while the memory held stays bounded. Once the last
// of its users has gone (every editor of the process closed), the cache keeps nothing: a host process
// lives on for hours without an editor, and art kept for an editor no longer open only holds memory.
// Any thread.
#pragma once

#include "framework/graphics/bitmap.h"

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace iplug::igraphics {

class SharedImages {
public:
  using Decode = std::function<std::shared_ptr<const BitmapImage>()>;

  // About three screens of large sprite art: enough that going back to what was shown a moment ago does
  // not decode, small enough that a process which shows everything in turn holds a bounded amount.
  static constexpr std::size_t kDefaultKeptBytes = std::size_t{96} << 20;

  explicit SharedImages(std::size_t keptBytes = kDefaultKeptBytes) : mKeptBytesLimit(keptBytes) {}

  // The cache of the images found through the default resource lookup (resource_lookup.h), one per process.
  static const std::shared_ptr<SharedImages>& Default();

  // The image stored under `key` if the cache or someone else still holds it; otherwise decodes it with
  // `decode` (null when undecodable, which is not kept). While another thread decodes the same key, waits
  // for its result. Either way the image becomes the most recently used. `decoded` (when given) tells
  // whether this call ran `decode`.
  std::shared_ptr<const BitmapImage> Get(const std::string& key, const Decode& decode,
                                         bool* decoded = nullptr);

  // The bytes of the images the cache itself keeps (some may be held by bitmaps as well).
  std::size_t KeptBytes() const;
  // Whether the cache itself keeps the image stored under `key`.
  bool Keeps(const std::string& key) const;
  // Lets go of every image the cache keeps; those still held elsewhere stay shared.
  void ReleaseKept();

  // One user of the cache (a bitmap library that loads through it), counted from AddUser until the token
  // is destroyed or assigned over, so that the cache knows when the last has gone; the last to end lets
  // go of every image kept (ReleaseKept). Its holder stops its own decoding into the cache before ending
  // the use, and keeps the cache alive until then. Move-only: each use ends once. Any thread.
  class Use {
  public:
    Use() = default;
    Use(Use&& other) noexcept : mImages(std::exchange(other.mImages, nullptr)) {}
    Use& operator=(Use&& other) noexcept;
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    ~Use();

  private:
    friend class SharedImages;
    explicit Use(SharedImages& images) : mImages(&images) {}
    SharedImages* mImages = nullptr;
  };

  // Counts a user until the returned token ends. Any thread.
  [[nodiscard]] Use AddUser();

private:
  struct Entry {
    std::weak_ptr<const BitmapImage> image;
    bool decoding = false;
  };
  struct Kept {
    std::string key;
    std::shared_ptr<const BitmapImage> image;
  };

  // Ends a use counted by AddUser (through its token).
  void EndUse();
  // Moves every image kept into `released`, to be let go of after the lock.
  void TakeKeptLocked(std::list<Kept>& released);
  // Makes the image the most recently used and moves what falls beyond the bound into `evicted`.
  void KeepLocked(const std::string& key, std::shared_ptr<const BitmapImage> image, std::list<Kept>& evicted);

  const std::size_t mKeptBytesLimit;
  mutable std::mutex mLock;
  std::condition_variable mDecoded;
  std::map<std::string, Entry> mEntries;
  std::list<Kept> mKept; // most recently used first
  std::size_t mKeptBytes = 0;
  int mUsers = 0;
};

} // namespace iplug::igraphics
