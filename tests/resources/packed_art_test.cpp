// The art is embedded packed, not as the generator's PNG files: every packed image must unpack to the very
// pixels its PNG decodes to, on one thread or several, and a file cut short or with impossible sizes
// must be refused, never read past its end.
#include "framework/graphics/pixel_codec.h"
#include "resources/resource_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace codec = iplug::igraphics::codec;

namespace {

// Reads a whole file as raw bytes; a file that cannot be opened gives an empty vector, which
// DecodePng is then left to refuse.
std::vector<unsigned char> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Collects only the .png entries directly inside TARRAGON_ART_DIR, in the order the directory
// yields them; subdirectories are not searched.
std::vector<std::filesystem::path> GeneratedPngs() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(TARRAGON_ART_DIR)) {
    if (entry.path().extension() == ".png") {
      files.push_back(entry.path());
    }
  }
  return files;
}

// Looks the image up by file name, so each PNG must be embedded under its own name; an absent one
// gives an empty blob that IsPacked is expected to refuse.
codec::Bytes Embedded(const std::string& name) {
  const res::Blob blob = res::FindResource(name);
  return codec::Bytes(blob.data, blob.size);
}

TEST(PackedArt, EveryImageUnpacksToThePixelsOfItsPng) {
  const std::vector<std::filesystem::path> pngs = GeneratedPngs();
  // The count guards against a PNG missing from the art directory, which the loop alone would not
  // notice.
  ASSERT_EQ(pngs.size(), 78u);
  for (const auto& path : pngs) {
    const std::string name = path.filename().string();
    SCOPED_TRACE(name);
    const codec::Bytes packed = Embedded(name);
    ASSERT_TRUE(codec::IsPacked(packed));
    codec::Pixels expected;
    ASSERT_TRUE(codec::DecodePng(ReadFile(path), expected));
    // Unpacking must give the same pixels on one thread and on four, so splitting the work across
    // threads must not shift, drop or repeat rows.
    for (const int threads : {1, 4}) {
      codec::Pixels actual;
      ASSERT_TRUE(codec::Unpack(packed, actual, threads)) << threads << " threads";
      ASSERT_EQ(actual.width, expected.width);
      ASSERT_EQ(actual.height, expected.height);
      // Comparing expected.Size() bytes is only meaningful because the sizes were asserted equal
      // just above.
      EXPECT_EQ(std::memcmp(actual.data.get(), expected.data.get(), expected.Size()), 0)
          << threads << " threads";
    }
  }
}

// A copy of a real packed file with one change made to it.
struct Damage {
  const char* what;
  void (*apply)(std::vector<unsigned char>&);
};

// Overwrites four bytes at a byte offset in native byte order; per the cases below, offsets 8, 12
// and 16 hold width, height and rows per strip, and the first size-table entry follows the header.
void PutU32(std::vector<unsigned char>& bytes, std::size_t at, std::uint32_t v) {
  std::memcpy(bytes.data() + at, &v, 4);
}

TEST(PackedArt, DamagedFilesAreRefused) {
  // Every damage case starts from this one real packed file.
  const codec::Bytes good = Embedded("cream-plate.png");
  ASSERT_TRUE(codec::IsPacked(good));
  const Damage cases[] = {
      {"cut in the middle of a strip", [](auto& b) { b.resize(b.size() / 2); }},
      {"one byte short", [](auto& b) { b.pop_back(); }},
      {"one byte too many", [](auto& b) { b.push_back(0); }},
      {"cut inside the size table", [](auto& b) { b.resize(sizeof(codec::PackedHeader) + 2); }},
      {"zero width", [](auto& b) { PutU32(b, 8, 0); }},
      {"width beyond the limit", [](auto& b) { PutU32(b, 8, codec::kMaxSide + 1); }},
      {"taller than its strips", [](auto& b) { PutU32(b, 12, 10000); }},
      {"zero rows per strip", [](auto& b) { PutU32(b, 16, 0); }},
      {"first strip said to be huge", [](auto& b) { PutU32(b, sizeof(codec::PackedHeader), 0xFFFFFFFFu); }},
      {"magic changed", [](auto& b) { b[0] = 'X'; }},
  };
  for (const Damage& damage : cases) {
    // Each case gets a fresh copy, so the damage from one case never carries into the next.
    std::vector<unsigned char> bytes(good.begin(), good.end());
    damage.apply(bytes);
    codec::Pixels out;
    EXPECT_FALSE(codec::Unpack(bytes, out, 4)) << damage.what;
    // A refused file must leave no pixel buffer behind in out, not even a partly filled one.
    EXPECT_EQ(out.data, nullptr) << damage.what;
  }
}

} // namespace
