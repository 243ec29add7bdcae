// Draws every image of the flavor art into a folder: per flavor the big and small knob sprite sheets
// and their bases, the plate, the grain tile and the printed front face, and TWIN's dual-mode face.
#include "art_painters.h"
#include "palette.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// One image to produce: its file name in the output folder, its size in pixels, and the painter
// that draws it into a blank Image of that size.
struct Job {
  std::string fileName;
  int width;
  int height;
  std::function<void(artgen::Image&)> paint;
};

std::vector<Job> AllJobs() {
  using namespace artgen;
  std::vector<Job> jobs;
  for (int i = 0; i < kFlavorCount; ++i) {
    const FlavorPalette& pal = FlavorPalettes()[static_cast<std::size_t>(i)];
    // Makes a sheet painter for one cell size; the 12 by 11 grid gives 132 cells for the 129
    // frames, leaving three empty.
    const auto sheet = [&pal](int cell) {
      return [&pal, cell](Image& img) { PaintKnobSheet(img, cell, pal); };
    };
    // PaintKnobBase takes the cell size from the image width, so this one painter serves both the
    // big and the small base.
    const auto base = [&pal](Image& img) { PaintKnobBase(img, pal); };
    jobs.push_back(
        {pal.name + ".png", kKnobColumns * kBigKnobCell, kKnobRows * kBigKnobCell, sheet(kBigKnobCell)});
    jobs.push_back({pal.name + "-base.png", kBigKnobCell, kBigKnobCell, base});
    jobs.push_back({pal.name + "-small.png", kKnobColumns * kSmallKnobCell, kKnobRows * kSmallKnobCell,
                    sheet(kSmallKnobCell)});
    jobs.push_back({pal.name + "-small-base.png", kSmallKnobCell, kSmallKnobCell, base});
    jobs.push_back(
        {pal.name + "-plate.png", kPlateWidth, kPlateHeight, [&pal](Image& img) { PaintPlate(img, pal); }});
    jobs.push_back({pal.name + "-grain.png", kGrainSize, kGrainSize,
                    [&pal, i](Image& img) { PaintGrain(img, pal, i); }});
    jobs.push_back({pal.name + "-printed-v1.png", kPrintedWidth, kPrintedHeight,
                    [&pal, i](Image& img) { PaintPrinted(img, pal, i, false); }});
  }
  // The dual-mode face is painted once, outside the per-flavor loop, with the palette and flavor
  // index at position 7.
  constexpr int kTwin = 7;
  const FlavorPalette& twin = FlavorPalettes()[kTwin];
  jobs.push_back({"twin-dual-printed-v1.png", kPrintedWidth, kPrintedHeight,
                  [&twin](Image& img) { PaintPrinted(img, twin, kTwin, true); }});
  // Largest first, so that the threads finish together.
  std::stable_sort(jobs.begin(), jobs.end(),
                   [](const Job& a, const Job& b) { return a.width * a.height > b.width * b.height; });
  return jobs;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code error;
  // An existing folder is not an error; only a reported error stops the run.
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "cannot create %s: %s\n", folder.c_str(), error.message().c_str());
    return 1;
  }

  const std::vector<Job> jobs = AllJobs();
  std::atomic<std::size_t> next{0};
  std::atomic<int> failures{0};
  const auto worker = [&] {
    // Each thread claims the next index with an atomic post-increment, so every job is painted by
    // exactly one thread; a thread stops once its claim passes the end.
    for (std::size_t i = next++; i < jobs.size(); i = next++) {
      artgen::Image image(jobs[i].width, jobs[i].height);
      jobs[i].paint(image);
      const std::string path = (folder / jobs[i].fileName).string();
      // A failed write is reported and counted, and the remaining jobs still run.
      if (!image.WritePng(path)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        ++failures;
      }
    }
  };
  // hardware_concurrency may report 0, which the clamp turns into one thread; no more than six are
  // started.
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 6u);
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back(worker);
  }
  for (std::thread& t : pool) {
    t.join();
  }
  // Exit 1 if any image could not be written (2 is kept for bad usage).
  return failures == 0 ? 0 : 1;
}
