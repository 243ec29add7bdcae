// Decoded images shared by every user of one cache, so that editors open side by side in one process (a
// host may show several instances) hold each image once, and a decode ahead of need on another thread
// and a load on the UI thread never decode the same image twice. Entries are weak: an image lives as
// long as some bitmap or library holds it. Any thread.
#pragma once

#include "framework/graphics/bitmap.h"

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace iplug::igraphics {

class SharedImages {
public:
  using Decode = std::function<std::shared_ptr<const BitmapImage>()>;

  // The cache of the images found through the default resource lookup (resource_lookup.h), one per process.
  static const std::shared_ptr<SharedImages>& Default();

  // The image stored under `key` if someone still holds it; otherwise decodes it with `decode` (null when
  // undecodable, which is not kept). While another thread decodes the same key, waits for its result.
  std::shared_ptr<const BitmapImage> Get(const std::string& key, const Decode& decode);

private:
  struct Entry {
    std::weak_ptr<const BitmapImage> image;
    bool decoding = false;
  };
  std::mutex mLock;
  std::condition_variable mDecoded;
  std::map<std::string, Entry> mEntries;
};

} // namespace iplug::igraphics
