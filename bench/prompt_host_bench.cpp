// A host with a 2 GiB heap and a thread that writes 32 MiB of it every 10 ms, as a DAW's engine touches
// its memory: the slowest write pass while a prompt (a stand-in chooser that stays open for the run's
// length) opens and stays open, beside as long with no prompt, and how long Start holds the caller.
// Usage: tarragon-prompt-bench [seconds, default 10] [runs, default 3]
#include "framework/platform/headless.h"
#include "framework/prompt/modal_process.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kHeapBytes = std::size_t{2} << 30;
constexpr std::size_t kPassBytes = std::size_t{32} << 20;
constexpr std::chrono::milliseconds kPassInterval{10};

double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

class Writer {
public:
  explicit Writer(char* heap) : mHeap(heap), mThread([this] { Run(); }) {}
  ~Writer() {
    mStop = true;
    mThread.join();
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void Reset() { mSlowestNs = 0; }
  double SlowestMs() const { return static_cast<double>(mSlowestNs.load()) / 1e6; }

private:
  void Run() {
    std::size_t offset = 0;
    char value = 1;
    while (!mStop) {
      const auto start = Clock::now();
      std::memset(mHeap + offset, value++, kPassBytes);
      const auto took = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
      long long slowest = mSlowestNs.load();
      while (took > slowest && !mSlowestNs.compare_exchange_weak(slowest, took)) {
      }
      offset = (offset + kPassBytes) % kHeapBytes;
      std::this_thread::sleep_until(start + kPassInterval);
    }
  }

  char* mHeap;
  std::atomic<bool> mStop{false};
  std::atomic<long long> mSlowestNs{0};
  std::thread mThread;
};

void Measure(char* heap, int seconds, int runs) {
  Writer writer(heap);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  platform::HeadlessSystem system;
  std::printf("%d s windows, 2 GiB heap, 32 MiB written every 10 ms\n", seconds);
  for (int run = 1; run <= runs; ++run) {
    writer.Reset();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double idle = writer.SlowestMs();

    writer.Reset();
    bool ended = false;
    const auto start = Clock::now();
    auto prompt =
        platform::ModalProcess::Start(system.Loop(), nullptr, "Open", {"sleep", std::to_string(seconds)},
                                      [&ended](const platform::ModalProcessResult&) { ended = true; });
    const double startMs = Milliseconds(Clock::now() - start);
    (void)system.Loop().RunModal([&ended] { return ended; });
    const double during = writer.SlowestMs();
    std::printf("run %d: slowest pass, no prompt %.1f ms; prompt open %.1f ms; Start %.2f ms\n", run, idle,
                during, startMs);
  }
}

} // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  std::setvbuf(stdout, nullptr, _IOLBF, 0); // each run's line as it is measured
  void* mapped = mmap(nullptr, kHeapBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) {
    std::perror("mmap");
    return 1;
  }
  char* heap = static_cast<char*>(mapped);
  std::memset(heap, 0, kHeapBytes); // every page the host's own before anything starts
  Measure(heap, seconds, runs);
  munmap(mapped, kHeapBytes);
  return 0;
}
