// Images decoded ahead of need on a background thread, and decoded images shared between editors.
#include "pixel_probe.h"

#include "framework/graphics/shared_images.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace gfxtest {
namespace {

// A minimal 1×1 image with a 4-byte row stride, enough for tests that compare image identity.
std::shared_ptr<const BitmapImage> OnePixel() {
  auto image = std::make_shared<BitmapImage>();
  image->width = 1;
  image->height = 1;
  image->stride = 4;
  return image;
}

TEST(BitmapsAhead, EditorsOfOneProcessShareTheEmbeddedArt) {
  IGraphics first{nullptr, 40, 20};
  IGraphics second{nullptr, 40, 20};
  const IBitmap a = first.LoadBitmap("cream-plate.png");
  // The name differs only in case from the first load, yet both editors must get the same decoded
  // image object.
  const IBitmap b = second.LoadBitmap("CREAM-plate.png");
  ASSERT_GT(a.W(), 0);
  EXPECT_EQ(a.GetImage(), b.GetImage());
}

TEST(SharedImagesCache, ALoadWaitsForTheSameImageBeingDecodedElsewhereInsteadOfDecodingItAgain) {
  SharedImages cache;
  std::promise<void> release;
  std::promise<void> started;
  std::atomic<int> decodes{0};
  std::shared_ptr<const BitmapImage> fromAhead;
  std::thread ahead([&] {
    fromAhead = cache.Get("knob.png", [&] {
      ++decodes;
      started.set_value();
      release.get_future().wait();
      return OnePixel();
    });
  });
  // Wait until the ahead thread is inside its decoder. The loader then asks for the same name
  // while that decode is still in progress.
  started.get_future().wait();
  std::thread loader([&] {
    const auto image = cache.Get("knob.png", [&] {
      ++decodes;
      return OnePixel();
    });
    EXPECT_NE(image, nullptr);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20)); // let the loader reach the cache first
  release.set_value();
  ahead.join();
  loader.join();
  // Exactly one decode: the loader waited for the ahead thread's result, so its own decoder never
  // ran.
  EXPECT_EQ(decodes.load(), 1);
  // While fromAhead still holds the image, a new Get returns the same pointer instead of decoding
  // again.
  EXPECT_EQ(cache.Get("knob.png", [] { return OnePixel(); }), fromAhead) << "kept while held";
}

} // namespace
} // namespace gfxtest
