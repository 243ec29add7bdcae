// Packs PNG files for embedding (framework/graphics/pixel_codec.h): decodes each exactly as the editor would,
// cuts the pixels into strips and compresses each strip with LZ4's high-compression mode, which costs
// build time but nothing when unpacking. Usage: tarragon_artpack <output folder> <png>...
// Each output file keeps its input's name.
#include "framework/graphics/pixel_codec.h"
#include "resources/parallel_jobs.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <lz4hc.h>
#include <string>
#include <vector>

namespace codec = iplug::igraphics::codec;

namespace {

// About 256 KiB of pixels per strip: enough strips for every thread, few enough to keep the ratio.
constexpr std::size_t kStripBytes = 256 * 1024;

void PutU32(std::vector<unsigned char>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    out.push_back(static_cast<unsigned char>(v >> (8 * i)));
  }
}

bool Pack(const codec::Pixels& pixels, std::vector<unsigned char>& out) {
  const auto stripRows = static_cast<std::uint32_t>(std::max<std::size_t>(1, kStripBytes / pixels.Stride()));
  const auto height = static_cast<std::uint32_t>(pixels.height);
  const std::uint32_t strips = (height + stripRows - 1) / stripRows;
  out.assign(codec::kPackedMagic, codec::kPackedMagic + sizeof codec::kPackedMagic);
  PutU32(out, static_cast<std::uint32_t>(pixels.width));
  PutU32(out, height);
  PutU32(out, stripRows);
  PutU32(out, strips);
  std::vector<unsigned char> body;
  std::vector<char> buffer;
  for (std::uint32_t i = 0; i < strips; ++i) {
    const std::uint32_t rows = std::min(stripRows, height - i * stripRows);
    const int size = static_cast<int>(rows * pixels.Stride());
    buffer.resize(static_cast<std::size_t>(LZ4_compressBound(size)));
    const int n =
        LZ4_compress_HC(reinterpret_cast<const char*>(pixels.data.get() + i * stripRows * pixels.Stride()),
                        buffer.data(), size, static_cast<int>(buffer.size()), LZ4HC_CLEVEL_OPT_MIN);
    if (n <= 0) {
      return false;
    }
    PutU32(out, static_cast<std::uint32_t>(n));
    body.insert(body.end(), buffer.begin(), buffer.begin() + n);
  }
  out.insert(out.end(), body.begin(), body.end());
  return true;
}

bool PackFile(const std::filesystem::path& input, const std::filesystem::path& folder) {
  std::ifstream in(input, std::ios::binary);
  const std::vector<unsigned char> png((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
  codec::Pixels pixels;
  std::vector<unsigned char> packed;
  if (!codec::DecodePng(png, pixels) || !Pack(pixels, packed)) {
    std::fprintf(stderr, "cannot pack %s\n", input.c_str());
    return false;
  }
  const std::filesystem::path output = folder / input.filename();
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", output.c_str());
    return false;
  }
  return true;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <output folder> <png>...\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "cannot create %s: %s\n", folder.c_str(), error.message().c_str());
    return 1;
  }
  std::vector<std::filesystem::path> inputs(argv + 2, argv + argc);
  // Largest first, so that the threads finish together.
  std::stable_sort(inputs.begin(), inputs.end(), [](const auto& a, const auto& b) {
    return std::filesystem::file_size(a) > std::filesystem::file_size(b);
  });
  const int failures =
      res::RunJobsInParallel(inputs.size(), [&](std::size_t i) { return PackFile(inputs[i], folder); });
  return failures == 0 ? 0 : 1;
}
