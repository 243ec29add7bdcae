// Load to active: how long a host waits from loading Tarragon.vst3 to its first processed block. Each run
// is a freshly started copy of this program (not a fork, whose copy-on-write faults would be counted), so
// every run pays what a host pays when it first loads the bundle: dlopen and
// module entry, factory, one instance created and initialised, processing set up (48 kHz, 512 frames),
// activated, and one 512-frame block. Prints each stage's median over the runs, in wall-clock time and in
// the process's CPU time (which a busy machine's preemption does not inflate); once cold, and once with the
// shared libraries the bundle draws with already loaded, as they are in a host with a graphical interface.

#include "products/vst3/class_id.h"
#include "test_host.h"

#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace vst3test;

constexpr int kStages = 5;
constexpr std::array<const char*, kStages> kStageNames{"dlopen and module entry",
                                                       "factory, create, initialize", "setupProcessing",
                                                       "setActive and setProcessing", "first process"};
constexpr double kTargetMs = 15.0;

double Milliseconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

// Wall and CPU milliseconds of each stage.
struct Times {
  std::array<double, kStages> wall{};
  std::array<double, kStages> cpu{};
};

class StageClock {
public:
  explicit StageClock(Times& into) : times(into) {}
  void Lap(int stage) {
    const double wall = Milliseconds(CLOCK_MONOTONIC);
    const double cpu = Milliseconds(CLOCK_PROCESS_CPUTIME_ID);
    times.wall[static_cast<std::size_t>(stage)] = wall - lastWall;
    times.cpu[static_cast<std::size_t>(stage)] = cpu - lastCpu;
    lastWall = wall;
    lastCpu = cpu;
  }

private:
  Times& times;
  double lastWall = Milliseconds(CLOCK_MONOTONIC);
  double lastCpu = Milliseconds(CLOCK_PROCESS_CPUTIME_ID);
};

// One load to active in this process; false if a step failed.
bool LoadToActive(Times& times) {
  StageClock clock(times);
  Module module(TARRAGON_BUNDLE_SO);
  if (!module.loaded()) {
    return false;
  }
  clock.Lap(0);
  IPluginFactory* factory = module.factory();
  if (factory == nullptr) {
    return false;
  }
  bool ok = false;
  {
    HostApplication host;
    Instance instance(*factory, kTarragonClassId.bytes);
    if (instance.component != nullptr && instance.processor != nullptr &&
        instance.component->initialize(&host) == kResultOk) {
      clock.Lap(1);
      ProcessSetup setup{kRealtime, kSample32, 512, 48000.0};
      ok = instance.processor->setupProcessing(setup) == kResultOk;
      clock.Lap(2);
      ok = ok && instance.component->setActive(1) == kResultOk &&
           instance.processor->setProcessing(1) == kResultOk;
      clock.Lap(3);
      Block block(512, false);
      for (int frame = 0; frame < 512; ++frame) {
        block.setInput(0, frame, 0.25 * ((frame % 64) / 32.0 - 1.0));
        block.setInput(1, frame, 0.25 * ((frame % 50) / 25.0 - 1.0));
      }
      ok = ok && instance.processor->process(block.data()) == kResultOk;
      clock.Lap(4);
      instance.processor->setProcessing(0);
      instance.component->setActive(0);
      instance.component->terminate();
    }
  }
  factory->release();
  return ok;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Prints the medians of one series; true when the target is met in CPU time.
bool Report(const std::vector<Times>& results, bool hostLibrariesLoaded) {
  std::printf("Load to active, %s, median of %zu new processes:\n",
              hostLibrariesLoaded ? "graphics libraries already loaded" : "cold", results.size());
  std::printf("  %-30s %10s %10s\n", "stage", "wall ms", "cpu ms");
  std::vector<double> totalWall;
  std::vector<double> totalCpu;
  for (const Times& t : results) {
    double wall = 0.0;
    double cpu = 0.0;
    for (int stage = 0; stage < kStages; ++stage) {
      wall += t.wall[static_cast<std::size_t>(stage)];
      cpu += t.cpu[static_cast<std::size_t>(stage)];
    }
    totalWall.push_back(wall);
    totalCpu.push_back(cpu);
  }
  for (int stage = 0; stage < kStages; ++stage) {
    std::vector<double> wall;
    std::vector<double> cpu;
    for (const Times& t : results) {
      wall.push_back(t.wall[static_cast<std::size_t>(stage)]);
      cpu.push_back(t.cpu[static_cast<std::size_t>(stage)]);
    }
    std::printf("  %-30s %10.3f %10.3f\n", kStageNames[static_cast<std::size_t>(stage)], Median(wall),
                Median(cpu));
  }
  const double wall = Median(totalWall);
  const double cpu = Median(totalCpu);
  std::printf("  %-30s %10.3f %10.3f\n", "load to active", wall, cpu);
  std::printf("  target <= %.0f ms: %s (wall), %s (cpu)\n", kTargetMs, wall <= kTargetMs ? "met" : "NOT MET",
              cpu <= kTargetMs ? "met" : "NOT MET");
  return cpu <= kTargetMs;
}

constexpr const char* kOnceFlag = "--once";
// The bundle's own graphics and text libraries (what it needs beyond the C and C++ runtime).
constexpr const char* kHostLibraries =
    "LD_PRELOAD=libcairo.so.2 libfreetype.so.6 libharfbuzz.so.0 libX11.so.6";

// Runs one load to active in a new copy of this program and reads its times back.
bool RunOnce(Times& times, bool hostLibrariesLoaded) {
  int channel[2];
  if (pipe(channel) != 0) {
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, channel[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, channel[0]);
  char self[] = "/proc/self/exe";
  char once[] = "--once";
  char* const args[] = {self, once, nullptr};
  std::vector<char*> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "LD_PRELOAD=", 11) != 0) {
      environment.push_back(*entry);
    }
  }
  std::string preload = kHostLibraries;
  if (hostLibrariesLoaded) {
    environment.push_back(preload.data());
  }
  environment.push_back(nullptr);
  pid_t child = 0;
  const bool spawned = posix_spawn(&child, self, &actions, nullptr, args, environment.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(channel[1]);
  bool received = false;
  if (spawned) {
    received = read(channel[0], &times, sizeof(times)) == static_cast<ssize_t>(sizeof(times));
    int status = 0;
    waitpid(child, &status, 0);
    received = received && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  close(channel[0]);
  return received;
}

} // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], kOnceFlag) == 0) {
    Times times;
    if (!LoadToActive(times)) {
      return 1;
    }
    return write(STDOUT_FILENO, &times, sizeof(times)) == static_cast<ssize_t>(sizeof(times)) ? 0 : 1;
  }
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
  bool allMet = true;
  for (const bool hostLibrariesLoaded : {false, true}) {
    std::vector<Times> results;
    for (int run = 0; run < runs; ++run) {
      Times times;
      if (!RunOnce(times, hostLibrariesLoaded)) {
        std::fprintf(stderr, "load to active failed in run %d\n", run);
        return 1;
      }
      results.push_back(times);
    }
    allMet = Report(results, hostLibrariesLoaded) && allMet;
  }
  std::printf("%s\n", allMet ? "Target met." : "Target NOT met.");
  return 0;
}
