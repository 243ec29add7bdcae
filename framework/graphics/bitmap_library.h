// PNG images decoded on first use and found again by file name (case-insensitive), so that many controls
// sharing one sprite sheet decode it once. The library holds no image itself: an image lives while a
// bitmap holds it or the shared cache keeps it among the most recently used (SharedImages). Images the
// editor will want soon can be decoded ahead on a background thread. Load, Prefetch and the rest: UI
// thread only.
#pragma once

#include "framework/graphics/bitmap.h"
#include "framework/graphics/resource_lookup.h"
#include "framework/graphics/shared_images.h"

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace iplug::igraphics {

// Decodes packed art (pixel_codec.h) or PNG bytes into premultiplied ARGB32 on up to `threads` threads;
// null when undecodable. The pixels of a packed image equal those of its PNG. Any thread.
[[nodiscard]] std::shared_ptr<const BitmapImage> DecodeImage(ResourceBytes bytes, int threads);
// The same on as many threads as help one image (the caller waits for it).
[[nodiscard]] std::shared_ptr<const BitmapImage> DecodeImage(ResourceBytes bytes);

class BitmapLibrary {
public:
  // Images are shared through `shared` with every other library using it (see SharedImages); `release`
  // is told of the bytes of every image decoded. The library counts as a user of `shared` while it lives.
  BitmapLibrary(ResourceLookup lookup, std::shared_ptr<SharedImages> shared, ResourceRelease release = {});
  ~BitmapLibrary();
  BitmapLibrary(const BitmapLibrary&) = delete;
  BitmapLibrary& operator=(const BitmapLibrary&) = delete;

  // A missing or undecodable file gives a bitmap with W() == 0; the failure is cached too.
  IBitmap Load(std::string_view fileName, int nStates = 1, bool framesHorizontal = false, float scale = 1.f);
  // Number of images Load had to decode so far (found neither held nor kept), for tests that check sharing.
  int DecodeCount() const { return mDecodes; }
  // Starts decoding these files, one after the other on one background thread, into the shared cache,
  // which keeps them among the most recently used, so that a later Load finds them ready. A Load of an
  // image being decoded there waits for it rather than decoding it again. Ignored while an earlier list
  // is still being decoded.
  void Prefetch(std::vector<std::string> fileNames);
  // Blocks until the files asked for by Prefetch are decoded (for tests and benchmarks).
  void WaitForPrefetch();
  // Images from another lookup are not shared with anyone; its bytes are not released.
  void SetLookup(ResourceLookup lookup);
  void Clear();

private:
  std::shared_ptr<const BitmapImage> Decode(const std::string& key, std::string_view fileName);
  void StopPrefetch();
  void UseShared(std::shared_ptr<SharedImages> shared);

  ResourceLookup mLookup;
  ResourceRelease mRelease;
  std::shared_ptr<SharedImages> mShared;
  SharedImages::Use mUse;             // of mShared; declared after it, so that it ends first
  std::set<std::string> mUndecodable; // failures are remembered, so that a missing file is looked up once
  int mDecodes = 0;
  std::atomic<bool> mStopPrefetch{false};
  std::atomic<bool> mPrefetchDone{true};
  std::thread mPrefetcher;
};

} // namespace iplug::igraphics
