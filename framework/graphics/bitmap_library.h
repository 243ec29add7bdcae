// PNG images decoded on first use and cached by file name (case-insensitive), so that many controls
// sharing one sprite sheet decode it once. UI thread only.
#pragma once

#include "framework/graphics/bitmap.h"
#include "framework/graphics/resource_lookup.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace iplug::igraphics {

// Decodes packed art (resources/pixel_codec.h) or PNG bytes into premultiplied ARGB32; null when
// undecodable. The pixels of a packed image equal those of its PNG. Any thread.
[[nodiscard]] std::shared_ptr<const BitmapImage> DecodeImage(ResourceBytes bytes);

class BitmapLibrary {
public:
  explicit BitmapLibrary(ResourceLookup lookup) : mLookup(std::move(lookup)) {}

  // A missing or undecodable file gives a bitmap with W() == 0; the failure is cached too.
  IBitmap Load(std::string_view fileName, int nStates = 1, bool framesHorizontal = false, float scale = 1.f);
  // Number of decodes performed so far (cache misses), for tests that check sharing.
  int DecodeCount() const { return mDecodes; }
  void SetLookup(ResourceLookup lookup) { mLookup = std::move(lookup); }
  void Clear() { mImages.clear(); }

private:
  ResourceLookup mLookup;
  std::map<std::string, std::shared_ptr<const BitmapImage>> mImages;
  int mDecodes = 0;
};

} // namespace iplug::igraphics
