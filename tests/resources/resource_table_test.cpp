/*
 * Checks the embedded resource table from the outside: each of the 78 images decodes at its
 * expected size, every knob sheet holds a knob in exactly its first 129 cells, each font starts
 * like a TrueType file, lookup matches names without regard to case but otherwise exactly, and
 * releasing pages of embedded data leaves their contents readable while heap memory and
 * overrunning ranges are left alone. Decode turns a blob into a Decoded whose pixels pointer stays
 * null on failure, and the tests use that null as the failure signal.
 */
#include "framework/graphics/pixel_codec.h"
#include "resources/embedded_lookup.h"
#include "resources/resource_table.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace codec = iplug::igraphics::codec;

namespace {

// Eleven flavors at seven images each, plus the single twin-dual print, give the 78 images that
// AllImages lists and the packed art test counts.
const char* const kFlavors[] = {"cream", "acid", "sand", "scream", "liquid", "chaos",
                                "gate",  "twin", "comb", "wah",    "chip"};

struct ExpectedImage {
  std::string name;
  int width;
  int height;
};

std::vector<ExpectedImage> AllImages() {
  std::vector<ExpectedImage> images;
  for (const char* flavor : kFlavors) {
    const std::string f = flavor;
    // A knob sheet is a grid of 12 columns by 11 rows of 192-pixel cells, so 2304 by 2112 pixels;
    // the small sheet uses 128-pixel cells.
    images.push_back({f + ".png", 12 * 192, 11 * 192});
    images.push_back({f + "-base.png", 192, 192});
    images.push_back({f + "-small.png", 12 * 128, 11 * 128});
    images.push_back({f + "-small-base.png", 128, 128});
    images.push_back({f + "-plate.png", 460, 652});
    images.push_back({f + "-grain.png", 320, 320});
    images.push_back({f + "-printed-v1.png", 460, 640});
  }
  images.push_back({"twin-dual-printed-v1.png", 460, 640});
  return images;
}

// pixels points into the buffer that image holds, so it is only valid while this Decoded is alive;
// width and height stay 0 when decoding fails.
struct Decoded {
  int width = 0;
  int height = 0;
  codec::Pixels image;
  const std::uint8_t* pixels = nullptr;

  // Byte 3 of a native-order ARGB word on x86-64.
  unsigned char Alpha(int x, int y) const { return pixels[(y * width + x) * 4 + 3]; }
};

// Decodes on one thread; a blob that does not decode leaves the returned value with null pixels
// and zero sizes.
Decoded Decode(const res::Blob& blob) {
  Decoded d;
  if (codec::DecodeAny(codec::Bytes(blob.data, blob.size), d.image, 1)) {
    d.width = d.image.width;
    d.height = d.image.height;
    d.pixels = d.image.data.get();
  }
  return d;
}

TEST(Resources, EveryImageDecodesAtItsSize) {
  const std::vector<ExpectedImage> images = AllImages();
  ASSERT_EQ(images.size(), 78u);
  for (const ExpectedImage& expected : images) {
    SCOPED_TRACE(expected.name);
    const res::Blob blob = res::FindResource(expected.name);
    ASSERT_GT(blob.size, 0u);
    const Decoded image = Decode(blob);
    ASSERT_NE(image.pixels, nullptr);
    EXPECT_EQ(image.width, expected.width);
    EXPECT_EQ(image.height, expected.height);
  }
}

// The editor draws frame n from cell n of 12 per row; frames 0..128 carry the knob, the last three
// cells stay empty. A knob drawn into the wrong cell or a sheet cut on another grid breaks this.
TEST(Resources, KnobSheetsHoldOneKnobInEachOfTheFirst129Cells) {
  for (const char* flavor : kFlavors) {
    for (const auto& [suffix, cell] : {std::pair<std::string, int>{".png", 192}, {"-small.png", 128}}) {
      const std::string name = flavor + suffix;
      SCOPED_TRACE(name);
      const Decoded sheet = Decode(res::FindResource(name));
      ASSERT_NE(sheet.pixels, nullptr);
      // All 132 cells are checked, so cells 129 to 131 must have a clear centre. For example, with
      // 192-pixel cells, cell 13 has left and top both 192, and its centre sample is at (288,
      // 288).
      for (int n = 0; n < 12 * 11; ++n) {
        const int left = (n % 12) * cell;
        const int top = (n / 12) * cell;
        const bool centreOpaque = sheet.Alpha(left + cell / 2, top + cell / 2) == 255;
        // The pixel one in from each cell's top-left corner must be clear even in cells that hold
        // a knob, so a knob spilling into its neighbour's corner fails.
        const bool cornerClear = sheet.Alpha(left + 1, top + 1) == 0;
        EXPECT_EQ(centreOpaque, n <= 128) << "cell " << n;
        EXPECT_TRUE(cornerClear) << "cell " << n;
      }
    }
  }
}

TEST(Resources, FontsAreTrueTypeFiles) {
  for (const char* name :
       {"Jost-Regular.ttf", "Jost-Medium.ttf", "Rancho-Regular.ttf", "Roboto-Regular.ttf"}) {
    SCOPED_TRACE(name);
    const res::Blob blob = res::FindResource(name);
    // Requiring more than 10000 bytes refuses an empty or stub entry before the header is read.
    ASSERT_GT(blob.size, 10000u);
    // The sfnt version 0x00010000 at the start marks a TrueType-outline font.
    const unsigned char sfntVersion[] = {0x00, 0x01, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(blob.data, sfntVersion, 4), 0);
  }
}

TEST(Resources, LookupIgnoresCaseButNotTheRestOfTheName) {
  const res::Blob lower = res::FindResource("cream.png");
  ASSERT_GT(lower.size, 0u);
  for (const char* spelling : {"CREAM.PNG", "Cream.png", "cReAm.PnG"}) {
    const res::Blob other = res::FindResource(spelling);
    EXPECT_EQ(other.data, lower.data) << spelling;
    EXPECT_EQ(other.size, lower.size) << spelling;
  }
  EXPECT_EQ(res::FindResource("JOST-MEDIUM.TTF").data, res::FindResource("jost-medium.ttf").data);
  // Each of these differs from a real name by more than case (empty, missing or cut extension,
  // trailing space, prefix, directory), and each must give both a zero size and a null pointer.
  for (const char* absent :
       {"", "cream", "cream.pn", "cream.png ", "xcream.png", "art/cream.png", "missing.png"}) {
    EXPECT_EQ(res::FindResource(absent).size, 0u) << '"' << absent << '"';
    EXPECT_EQ(res::FindResource(absent).data, nullptr) << '"' << absent << '"';
  }
}

TEST(Resources, ReleasedPagesOfEmbeddedArtReadBackTheSameAndOtherMemoryIsLeftAlone) {
  const res::Blob sheet = res::FindResource("cream.png");
  // More than 1 MiB, so the sheet spans many whole pages that can be released.
  ASSERT_GT(sheet.size, 1u << 20);
  const std::vector<unsigned char> before(sheet.data, sheet.data + sheet.size);
  // Releasing the pages of embedded data must not change what is read back from them afterwards.
  res::ReleaseEmbeddedPages({sheet.data, sheet.size});
  EXPECT_TRUE(std::memcmp(before.data(), sheet.data, sheet.size) == 0);

  // Pages of the heap given back to the kernel would read as zeroes.
  const std::vector<unsigned char> pattern(1u << 20, 0x5a);
  std::vector<unsigned char> heap = pattern;
  // The heap vector is not embedded data, so this call must leave every byte of the pattern as it
  // was.
  res::ReleaseEmbeddedPages({heap.data(), heap.size()});
  EXPECT_TRUE(heap == pattern);
  // Nor may a range that runs past the end of one embedded file.
  res::ReleaseEmbeddedPages({sheet.data, sheet.size + (1u << 16)});
  EXPECT_TRUE(std::memcmp(before.data(), sheet.data, sheet.size) == 0);
}

// A loader may copy the binary's read-only data into memory of its own (anonymous pages): the pages let go
// there must come back with their contents, not as zeroes.
TEST(Resources, ReleasedPagesOfAnonymousMemoryReadBackTheSame) {
  // Embedded data found through the table is expected to lie in a file-backed mapping, which is
  // the usual case for ReleaseEmbeddedPages.
  EXPECT_TRUE(res::detail::InFileMapping(res::FindResource("cream.png").data));
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t size = 64 * page;
  void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  auto* bytes = static_cast<unsigned char*>(mapped);
  for (std::size_t i = 0; i < size; ++i) {
    // The pattern (i * 131 + 7) mod 256 gives 7 at i = 0 and 138 at i = 1, so pages that came back
    // as zeroes could not match it.
    bytes[i] = static_cast<unsigned char>(i * 131 + 7);
  }
  const std::vector<unsigned char> before(bytes, bytes + size);
  // Checks an address one page into the new mapping; anonymous memory must not count as a file
  // mapping.
  const bool fromFile = res::detail::InFileMapping(bytes + page);
  EXPECT_FALSE(fromFile);
  // Passing false selects the path for anonymous pages, whose contents must survive the release.
  res::detail::ReleaseWholePages({bytes, size}, fromFile);
  EXPECT_TRUE(std::memcmp(before.data(), bytes, size) == 0) << "the pages read back as zeroes";
  munmap(mapped, size);
}

} // namespace
