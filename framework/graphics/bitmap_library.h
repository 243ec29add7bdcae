// PNG images decoded on first use and cached by file name (case-insensitive), so that many controls
// sharing one sprite sheet decode it once. Images the editor will want later can be decoded ahead on a
// background thread. Load, Prefetch and the rest: UI thread only.
#pragma once

#include "framework/graphics/bitmap.h"
#include "framework/graphics/resource_lookup.h"
#include "framework/graphics/shared_images.h"

#include <atomic>
#include <map>
#include <memory>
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
  // Images are shared through `shared` with every other library using it (see SharedImages).
  BitmapLibrary(ResourceLookup lookup, std::shared_ptr<SharedImages> shared)
      : mLookup(std::move(lookup)), mShared(std::move(shared)) {}
  ~BitmapLibrary();
  BitmapLibrary(const BitmapLibrary&) = delete;
  BitmapLibrary& operator=(const BitmapLibrary&) = delete;

  // A missing or undecodable file gives a bitmap with W() == 0; the failure is cached too.
  IBitmap Load(std::string_view fileName, int nStates = 1, bool framesHorizontal = false, float scale = 1.f);
  // Number of decodes asked for by Load so far (its cache misses), for tests that check sharing.
  int DecodeCount() const { return mDecodes; }
  // Starts decoding these files, one after the other on one background thread, and keeps them for the
  // life of the library, so that a later Load finds them ready. A Load of an image being decoded there
  // waits for it rather than decoding it again. Ignored while an earlier list is being decoded or is done
  // and not waited for.
  void Prefetch(std::vector<std::string> fileNames);
  // Blocks until the files asked for by Prefetch are decoded (for tests and benchmarks).
  void WaitForPrefetch();
  // Images from another lookup are not shared with anyone.
  void SetLookup(ResourceLookup lookup);
  void Clear();

private:
  std::shared_ptr<const BitmapImage> Decode(const std::string& key, std::string_view fileName);
  void StopPrefetch();

  ResourceLookup mLookup;
  std::shared_ptr<SharedImages> mShared;
  std::map<std::string, std::shared_ptr<const BitmapImage>> mImages;
  int mDecodes = 0;
  std::vector<std::shared_ptr<const BitmapImage>> mPrefetched; // written by the prefetch thread only
  std::atomic<bool> mStopPrefetch{false};
  std::thread mPrefetcher;
};

} // namespace iplug::igraphics
