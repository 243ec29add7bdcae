// The shared image cache's bound: which images it keeps beyond those held by bitmaps, which it lets go,
// and that a decode ahead on another thread and loads on the UI thread meet there safely.
#include "framework/graphics/pixel_memory.h"
#include "framework/graphics/shared_images.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace iplug::igraphics {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// An image of `bytes` bytes whose every byte is `fill`, so that a wrong image or lost pixels show.
std::shared_ptr<const BitmapImage> Filled(std::size_t bytes, unsigned char fill) {
  auto image = std::make_shared<BitmapImage>();
  image->width = static_cast<int>(bytes / 4);
  image->height = 1;
  image->stride = static_cast<int>(bytes);
  image->pixels = PixelBuffer(AllocatePixels(bytes), bytes);
  std::memset(image->pixels.data(), fill, bytes);
  return image;
}

// A cache of three 1 MiB images, counting how often each key was decoded.
struct Cache {
  SharedImages images{3 * kMiB};
  std::map<std::string, int> decodes;

  std::shared_ptr<const BitmapImage> Get(const std::string& key, std::size_t bytes = kMiB) {
    return images.Get(key, [&] {
      ++decodes[key];
      return Filled(bytes, static_cast<unsigned char>(key[0]));
    });
  }
};

TEST(SharedImagesBound, TheLeastRecentlyUsedGoFirstAndAHeldImageStaysShared) {
  // Each step uses one key; afterwards exactly `kept` are kept, and the step decoded iff `decodes`.
  const struct {
    const char* key;
    bool decodes;
    const char* kept;
  } steps[] = {
      {"a", true, "a"},    {"b", true, "ab"},  {"c", true, "abc"}, {"d", true, "bcd"}, // a, the oldest, goes
      {"b", false, "bcd"}, {"e", true, "bde"},                                         // b used again: c goes
      {"a", true, "abe"},                                                              // a was let go
  };
  Cache cache;
  for (const auto& step : steps) {
    const int before = cache.decodes[step.key];
    const auto image = cache.Get(step.key);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixels.data()[0], static_cast<unsigned char>(step.key[0]));
    EXPECT_EQ(cache.decodes[step.key] - before, step.decodes ? 1 : 0) << "using " << step.key;
    for (const char* key : {"a", "b", "c", "d", "e"}) {
      EXPECT_EQ(cache.images.Keeps(key), std::strchr(step.kept, key[0]) != nullptr)
          << key << " after using " << step.key;
    }
    EXPECT_LE(cache.images.KeptBytes(), 3 * kMiB);
  }

  // An image shown (held by a bitmap) and then pushed out of the bound is still the one shared.
  const auto shown = cache.Get("f");
  for (const char* key : {"g", "h", "i"}) {
    cache.Get(key);
  }
  EXPECT_FALSE(cache.images.Keeps("f"));
  EXPECT_EQ(cache.Get("f"), shown);
  EXPECT_EQ(cache.decodes["f"], 1);
}

TEST(SharedImagesBound, AnImageOverTheBoundIsKeptUntilTheNextAndReleasingKeepsWhatIsHeld) {
  Cache cache;
  cache.Get("big", 5 * kMiB);
  EXPECT_TRUE(cache.images.Keeps("big")) << "the image just used is on screen";
  cache.Get("x");
  EXPECT_FALSE(cache.images.Keeps("big"));
  EXPECT_EQ(cache.images.KeptBytes(), kMiB);

  const auto held = cache.Get("y");
  cache.images.ReleaseKept();
  EXPECT_EQ(cache.images.KeptBytes(), 0u);
  EXPECT_EQ(cache.Get("y"), held);
  EXPECT_EQ(cache.decodes["y"], 1);
  cache.Get("x");
  EXPECT_EQ(cache.decodes["x"], 2) << "released and held by no one";
}

// A use handed on (a library moved, a token assigned over) still ends once: the cache lets go when the
// last of its users has gone, and not while one remains.
TEST(SharedImagesBound, TheCacheLetsGoWhenItsLastUseEndsHoweverTheUsesWereHandedOn) {
  Cache cache;
  std::optional<SharedImages::Use> first{cache.images.AddUser()};
  SharedImages::Use second = cache.images.AddUser();
  SharedImages::Use handedOn = std::move(second);
  second = SharedImages::Use{};
  cache.Get("a");
  first.reset();
  EXPECT_TRUE(cache.images.Keeps("a")) << "a user remains";

  SharedImages::Use third = cache.images.AddUser();
  third = std::move(handedOn); // ends the third use; the handed-on one goes on
  EXPECT_TRUE(cache.images.Keeps("a")) << "a user remains";
  third = SharedImages::Use{};
  EXPECT_FALSE(cache.images.Keeps("a")) << "the last user went";

  SharedImages::Use again = cache.images.AddUser();
  cache.Get("b");
  again = SharedImages::Use{};
  EXPECT_FALSE(cache.images.Keeps("b")) << "the count came back to zero, not below it";
}

TEST(SharedImagesBound, ADecodeAheadAndLoadsOnAnotherThreadShareOneBoundedCache) {
  // Two threads ask for overlapping keys while the bound lets images go all the time; every answer must
  // be the image of its key, whole.
  SharedImages cache{4 * kMiB};
  const auto work = [&cache](int first, int step) {
    for (int round = 0; round < 3; ++round) {
      for (int i = first; i < 40; i += step) {
        const std::string key = "k" + std::to_string(i % 24);
        const auto fill = static_cast<unsigned char>(i % 24);
        const auto image = cache.Get(key, [fill] { return Filled(kMiB, fill); });
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->pixels.data()[0], fill);
        EXPECT_EQ(image->pixels.data()[kMiB - 1], fill);
      }
    }
  };
  std::thread ahead(work, 0, 1);
  work(1, 2);
  ahead.join();
  EXPECT_LE(cache.KeptBytes(), 4 * kMiB);
}

} // namespace
} // namespace iplug::igraphics
