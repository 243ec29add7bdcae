// Throughput of fe::Engine::Process as the plug-in drives it: every parameter sent once per call,
// then one Process call. Counters: frames per second and the multiple of real time at 48 kHz.
// Beside it, each flavor's floor: the per-sample work the engine cannot leave out (the shaper, the pair's
// tick as the renderer runs it and the control ticks), with nothing else in the loop; and the tick alone,
// the bound its recurrence sets. After the run a table says whether the speed targets are met.

#include "engine/engine.h"
#include "engine/flavors/all_flavors.h"
#include "engine/makeup_gains.h"
#include "engine/params.h"

#include <benchmark/benchmark.h>
#include <time.h>
#include <xmmintrin.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// Flush-to-zero and denormals-are-zero, as the plug-in sets them on its audio thread.
void EnableFlushToZero() {
  _mm_setcsr(_mm_getcsr() | 0x8040u);
}

enum class Scenario { kPlain, kFastLfo, kPerformHeld, kPeakDrive };

const char* ScenarioName(Scenario s) {
  switch (s) {
  case Scenario::kPlain:
    return "Process";
  case Scenario::kFastLfo:
    return "FastLfo";
  case Scenario::kPerformHeld:
    return "PerformHeld";
  case Scenario::kPeakDrive:
    return "Peak1Drive1";
  }
  return "?";
}

std::vector<float> Noise(std::size_t count, std::uint32_t seed) {
  std::vector<float> out(count);
  for (float& v : out) {
    seed = seed * 1664525u + 1013904223u;
    v = 0.5f * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
  }
  return out;
}

// One engine with the values the plug-in would send every block.
struct Rig {
  std::unique_ptr<fe::Engine> engine = std::make_unique<fe::Engine>();
  std::array<double, fe::kParamCount> values{};
  std::vector<float> sourceLeft;
  std::vector<float> sourceRight;
  std::vector<float> left;
  std::vector<float> right;
  std::size_t position = 0;

  Rig(int flavor, int factor, Scenario scenario, int maxBlock) {
    for (std::size_t id = 0; id < values.size(); ++id) {
      values[id] = fe::kParamSpecs[id].defaultValue;
    }
    values[fe::kParamFlavor] = flavor;
    values[fe::kParamProcessing] = factor == 4 ? 1.0 : 0.0;
    if (scenario == Scenario::kFastLfo) {
      values[fe::kParamSource] = fe::kSourceWave;
      values[fe::kParamSpeed] = 1.0;
      values[fe::kParamMove] = 0.7;
    } else if (scenario == Scenario::kPerformHeld) {
      for (int id :
           {fe::kParamPerfXy, fe::kParamPerfWah, fe::kParamPerfKill, fe::kParamPerfRise, fe::kParamPerfDry}) {
        values[static_cast<std::size_t>(id)] = 1.0;
      }
    } else if (scenario == Scenario::kPeakDrive) {
      values[fe::kParamPeak] = 1.0;
      values[fe::kParamDrive] = 1.0;
    }
    engine->Prepare(kRate, maxBlock);
    SendValues();
    const std::size_t length = 1 << 16;
    sourceLeft = Noise(length + 8192, 1);
    sourceRight = Noise(length + 8192, 2);
    left.resize(static_cast<std::size_t>(maxBlock));
    right.resize(static_cast<std::size_t>(maxBlock));
    for (int i = 0; i < 40; ++i) {
      Call(std::min(maxBlock, kBlock), true);
    }
  }

  void SendValues() {
    engine->SetTempo(120.0);
    for (int id = 0; id < fe::kParamCount; ++id) {
      if (id != fe::kParamPing && id != fe::kParamPerfStrike) {
        engine->SetParam(id, values[static_cast<std::size_t>(id)]);
      }
    }
  }

  void Call(int frames, bool stereo) {
    if (position + static_cast<std::size_t>(frames) > sourceLeft.size()) {
      position = 0;
    }
    std::copy_n(sourceLeft.begin() + static_cast<std::ptrdiff_t>(position), frames, left.begin());
    std::copy_n(sourceRight.begin() + static_cast<std::ptrdiff_t>(position), frames, right.begin());
    position += static_cast<std::size_t>(frames);
    SendValues();
    engine->Process(left.data(), stereo ? right.data() : nullptr, frames, nullptr);
    benchmark::DoNotOptimize(left.data());
    benchmark::DoNotOptimize(right.data());
  }
};

void SetRateCounters(benchmark::State& state, std::int64_t framesPerIteration) {
  const auto frames = static_cast<double>(state.iterations() * framesPerIteration);
  state.SetItemsProcessed(state.iterations() * framesPerIteration);
  state.counters["x_realtime"] = benchmark::Counter(frames / kRate, benchmark::Counter::kIsRate);
}

void RunCalls(benchmark::State& state, Rig& rig, int frames, bool stereo) {
  for (auto _ : state) {
    rig.Call(frames, stereo);
  }
  SetRateCounters(state, frames);
}

void BM_Scenario(benchmark::State& state, int flavor, int factor, bool stereo, Scenario scenario) {
  EnableFlushToZero();
  Rig rig(flavor, factor, scenario, kBlock);
  RunCalls(state, rig, kBlock, stereo);
}

void BM_CallSize(benchmark::State& state, int maxBlock, int frames) {
  EnableFlushToZero();
  Rig rig(fe::kFlavorCream, 4, Scenario::kPlain, maxBlock);
  RunCalls(state, rig, frames, true);
}

// A flavor change every 10 ms: every call of 480 frames asks for the next flavor, so a crossfade
// (two pairs rendered) runs almost all the time.
void BM_FlavorHops(benchmark::State& state) {
  EnableFlushToZero();
  Rig rig(fe::kFlavorCream, 4, Scenario::kPlain, kBlock);
  const int frames = 480;
  int flavor = 0;
  for (auto _ : state) {
    flavor = (flavor + 1) % fe::kFlavorCount;
    rig.values[fe::kParamFlavor] = flavor;
    rig.Call(frames, true);
  }
  SetRateCounters(state, frames);
}

// The longest single 512-frame call over every flavor, with the quality switched every 20 calls
// (each switch fades out, re-rates all flavor instances and fades in). Measured in the thread's CPU
// time. The engine is deterministic, so the same sequence is played several times and each call keeps
// its fastest time: what is left is the call's own work, not a preemption or a noisy neighbour on a
// busy machine. The raw slowest call is reported beside it.
double g_worstCallMicroseconds = 0.0;

double ThreadCpuMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) * 1e-3;
}

void BM_WorstCall(benchmark::State& state) {
  EnableFlushToZero();
  constexpr int kCalls = 120;
  constexpr int kRepeats = 5;
  std::vector<double> fastest(static_cast<std::size_t>(fe::kFlavorCount * kCalls), 1e30);
  double rawWorst = 0.0;
  for (auto _ : state) {
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
      for (int flavor = 0; flavor < fe::kFlavorCount; ++flavor) {
        Rig rig(flavor, 4, Scenario::kPlain, kBlock);
        for (int call = 0; call < kCalls; ++call) {
          if (call % 20 == 0) {
            rig.values[fe::kParamProcessing] = rig.values[fe::kParamProcessing] >= 0.5 ? 0.0 : 1.0;
          }
          const double start = ThreadCpuMicroseconds();
          rig.Call(kBlock, true);
          const double took = ThreadCpuMicroseconds() - start;
          double& best = fastest[static_cast<std::size_t>(flavor * kCalls + call)];
          best = std::min(best, took);
          rawWorst = std::max(rawWorst, took);
        }
      }
    }
  }
  const double worst = *std::max_element(fastest.begin(), fastest.end());
  g_worstCallMicroseconds = std::max(g_worstCallMicroseconds, worst);
  state.counters["worst_call_us"] = worst;
  state.counters["raw_slowest_call_us"] = rawWorst;
}

// A flavor's stereo pair with every parameter at its default, set up as the renderer sets it up, with
// 512 frames of oversampled noise and the drive and makeup gain the renderer would apply to it.
template <class F>
struct PairRig {
  F left;
  F right;
  double preGain = 1.0;
  double makeup = 1.0;
  std::vector<double> rawLeft; // the oversampled input before the drive
  std::vector<double> rawRight;
  std::vector<double> outLeft;
  std::vector<double> outRight;

  PairRig(int flavor, int factor) {
    F* const pair[2] = {&left, &right};
    for (int channel = 0; channel < 2; ++channel) {
      F& instance = *pair[channel];
      instance.SetChannel(channel);
      instance.cutoff = fe::kParamSpecs[fe::kParamCutoff].defaultValue;
      instance.peak = fe::kParamSpecs[fe::kParamPeak].defaultValue;
      instance.type = fe::kParamSpecs[fe::kParamType].defaultValue;
      for (int id = 0; id < fe::kParamCount; ++id) {
        instance.SetParam(id, fe::kParamSpecs[static_cast<std::size_t>(id)].defaultValue);
      }
      instance.rate = factor * kRate;
      instance.OnSampleRateChanged();
      instance.controlInterval = 8;
      instance.OnControlIntervalChanged();
      instance.Reset();
    }
    const double drive = fe::kParamSpecs[fe::kParamDrive].defaultValue;
    preGain = 1.0 + 31.0 * drive;
    const fe::MakeupGainRow& gains = fe::MakeupGains()[static_cast<std::size_t>(flavor)];
    const double steps = 32.0 * drive;
    const auto step = static_cast<std::size_t>(steps);
    makeup = gains[step] + (gains[step + 1] - gains[step]) * (steps - static_cast<double>(step));
    const auto samples = static_cast<std::size_t>(kBlock * factor);
    const std::vector<float> noiseLeft = Noise(samples, 5);
    const std::vector<float> noiseRight = Noise(samples, 6);
    rawLeft.assign(noiseLeft.begin(), noiseLeft.end());
    rawRight.assign(noiseRight.begin(), noiseRight.end());
    outLeft.resize(samples);
    outRight.resize(samples);
  }

  // The control tick the renderer gives an instance every controlInterval samples: PEAK, the smoothed
  // values the class takes (held still here, as Hz where they are frequencies), the cutoff, then Update.
  static void ControlTick(F& instance) {
    instance.peak = fe::kParamSpecs[fe::kParamPeak].defaultValue;
    if constexpr (requires { F::kSmoothedParamsTaken; }) {
      for (const int id : F::kSmoothedParamsTaken) {
        instance.SetParam(id, fe::kParamSpecs[static_cast<std::size_t>(id)].defaultValue);
      }
    }
    instance.cutoff = fe::kParamSpecs[fe::kParamCutoff].defaultValue;
    instance.Update();
  }
};

// The pair stepped over its input with nothing else in the loop: the input shaped beforehand, no
// oversampler, smoothing, control tick, dither or DC blocker. kHeld: through the class's PairRun, the
// pair's state held in registers over the block, where TickPair loads and stores it at every sample.
// What the recurrence alone costs; shown beside the floor.
template <class F, bool kHeld>
void BM_TickAlone(benchmark::State& state, int flavor, int factor) {
  EnableFlushToZero();
  PairRig<F> rig(flavor, factor);
  F& left = rig.left;
  F& right = rig.right;
  std::vector<double> inLeft(rig.rawLeft.size());
  std::vector<double> inRight(rig.rawRight.size());
  for (std::size_t q = 0; q < inLeft.size(); ++q) {
    const double shapedLeft = left.Shape((rig.preGain * rig.rawLeft[q]) * 0.5);
    const double shapedRight = right.Shape((rig.preGain * rig.rawRight[q]) * 0.5);
    inLeft[q] = (shapedLeft + shapedLeft) * rig.makeup;
    inRight[q] = (shapedRight + shapedRight) * rig.makeup;
  }
  std::vector<double>& outLeft = rig.outLeft;
  std::vector<double>& outRight = rig.outRight;
  for (auto _ : state) {
    if constexpr (kHeld) {
      typename F::PairRun run(left, right);
      const double type = left.type;
      for (std::size_t q = 0; q < inLeft.size(); ++q) {
        const fe::Lanes y = run.Tick(fe::Lanes::Of(inLeft[q], inRight[q]), type);
        outLeft[q] = y.Left();
        outRight[q] = y.Right();
      }
      run.Store();
    } else {
      for (std::size_t q = 0; q < inLeft.size(); ++q) {
        if constexpr (fe::kTicksInPairs<F>) {
          const fe::Lanes y = F::TickPair(left, right, fe::Lanes::Of(inLeft[q], inRight[q]));
          outLeft[q] = y.Left();
          outRight[q] = y.Right();
        } else {
          outLeft[q] = left.Tick(inLeft[q]);
          outRight[q] = right.Tick(inRight[q]);
        }
      }
    }
    benchmark::DoNotOptimize(outLeft.data());
    benchmark::DoNotOptimize(outRight.data());
  }
  SetRateCounters(state, kBlock);
}

// The floor under the engine for a flavor: the per-sample work it cannot leave out, each of the 512
// frames' oversampled samples taking the drive and the shaper, then the pair's tick the way the renderer
// runs it (held in registers where the class has a PairRun, in lanes where it has TickPair), and every
// controlInterval samples the control tick of both channels (the held state stored before and loaded
// after). Left out: the oversampler, the smoothers and modulation, dither, DC blocker and output stage.
template <class F>
void BM_Floor(benchmark::State& state, int flavor, int factor) {
  EnableFlushToZero();
  PairRig<F> rig(flavor, factor);
  F& left = rig.left;
  F& right = rig.right;
  const double* const rawLeft = rig.rawLeft.data();
  const double* const rawRight = rig.rawRight.data();
  double* const outLeft = rig.outLeft.data();
  double* const outRight = rig.outRight.data();
  const std::size_t samples = rig.rawLeft.size();
  const double preGain = rig.preGain;
  const double makeup = rig.makeup;
  const int interval = left.controlInterval;
  int counter = 0;
  for (auto _ : state) {
    if constexpr (fe::kRunsInPairs<F>) {
      typename F::PairRun run(left, right);
      const double type = left.type;
      for (std::size_t q = 0; q < samples; ++q) {
        if (counter == 0) {
          run.Store();
          PairRig<F>::ControlTick(left);
          PairRig<F>::ControlTick(right);
          run.Load();
        }
        counter = counter + 1 >= interval ? 0 : counter + 1;
        const fe::Lanes x = fe::Lanes::Of((preGain * rawLeft[q]) * 0.5, (preGain * rawRight[q]) * 0.5);
        const fe::Lanes shaped = fe::ShapeOfPair(left, right, x);
        const fe::Lanes y = run.Tick((shaped + shaped) * makeup, type);
        outLeft[q] = y.Left();
        outRight[q] = y.Right();
      }
      run.Store();
    } else {
      for (std::size_t q = 0; q < samples; ++q) {
        if (counter == 0) {
          PairRig<F>::ControlTick(left);
          PairRig<F>::ControlTick(right);
        }
        counter = counter + 1 >= interval ? 0 : counter + 1;
        const double xLeft = (preGain * rawLeft[q]) * 0.5;
        const double xRight = (preGain * rawRight[q]) * 0.5;
        if constexpr (fe::kTicksInPairs<F>) {
          const fe::Lanes shaped = fe::ShapeOfPair(left, right, fe::Lanes::Of(xLeft, xRight));
          const fe::Lanes y = F::TickPair(left, right, (shaped + shaped) * makeup);
          outLeft[q] = y.Left();
          outRight[q] = y.Right();
        } else {
          const double shapedLeft = left.Shape(xLeft);
          const double shapedRight = right.Shape(xRight);
          outLeft[q] = left.Tick((shapedLeft + shapedLeft) * makeup);
          outRight[q] = right.Tick((shapedRight + shapedRight) * makeup);
        }
      }
    }
    benchmark::DoNotOptimize(outLeft);
    benchmark::DoNotOptimize(outRight);
  }
  SetRateCounters(state, kBlock);
}

// Floor/<label> and TickAlone/<label> for every flavor, and TickHeld/<label> beside them for the flavors
// with a PairRun.
template <class F>
void RegisterTickBounds(int flavor, int factor, const std::string& label) {
  benchmark::RegisterBenchmark(("Floor/" + label).c_str(), BM_Floor<F>, flavor, factor);
  benchmark::RegisterBenchmark(("TickAlone/" + label).c_str(), BM_TickAlone<F, false>, flavor, factor);
  if constexpr (fe::kRunsInPairs<F>) {
    benchmark::RegisterBenchmark(("TickHeld/" + label).c_str(), BM_TickAlone<F, true>, flavor, factor);
  }
}

template <std::size_t... Flavor>
void RegisterTickAlone(int flavor, int factor, const std::string& label, std::index_sequence<Flavor...>) {
  ((static_cast<int>(Flavor) == flavor
        ? RegisterTickBounds<std::tuple_element_t<Flavor, fe::FlavorClasses>>(flavor, factor, label)
        : static_cast<void>(0)),
   ...);
}

// Prepare again at the rate and block size in use, as a host does at every activation and deactivation.
void BM_PrepareAgain(benchmark::State& state) {
  EnableFlushToZero();
  fe::Engine engine;
  engine.Prepare(kRate, kBlock);
  for (auto _ : state) {
    engine.Prepare(kRate, kBlock);
    benchmark::ClobberMemory();
  }
}

// Prepare a new engine, or one whose rate changes: buffers sized, flavor instances created.
void BM_PrepareNew(benchmark::State& state) {
  EnableFlushToZero();
  for (auto _ : state) {
    fe::Engine engine;
    engine.Prepare(kRate, kBlock);
    benchmark::ClobberMemory();
  }
}

std::string FlavorLabel(int flavor, int factor, bool stereo) {
  return std::string(fe::kFlavorNames[static_cast<std::size_t>(flavor)]) + "/" + std::to_string(factor) +
         "x/" + (stereo ? "stereo" : "mono");
}

void RegisterAll() {
  for (int flavor = 0; flavor < fe::kFlavorCount; ++flavor) {
    for (int factor : {2, 4}) {
      if (factor < fe::kMinOversampling[static_cast<std::size_t>(flavor)]) {
        continue;
      }
      for (bool stereo : {true, false}) {
        benchmark::RegisterBenchmark(("Process/" + FlavorLabel(flavor, factor, stereo)).c_str(), BM_Scenario,
                                     flavor, factor, stereo, Scenario::kPlain);
      }
      RegisterTickAlone(flavor, factor, FlavorLabel(flavor, factor, true),
                        std::make_index_sequence<fe::kFlavorCount>{});
    }
  }
  for (Scenario s : {Scenario::kFastLfo, Scenario::kPerformHeld, Scenario::kPeakDrive}) {
    for (int flavor = 0; flavor < fe::kFlavorCount; ++flavor) {
      benchmark::RegisterBenchmark(
          (std::string(ScenarioName(s)) + "/" + FlavorLabel(flavor, 4, true)).c_str(), BM_Scenario, flavor, 4,
          true, s);
    }
  }
  benchmark::RegisterBenchmark("FlavorChangeEvery10ms/4x/stereo", BM_FlavorHops);
  benchmark::RegisterBenchmark("Block64/CREAM/4x/stereo", BM_CallSize, 64, 64);
  benchmark::RegisterBenchmark("Block4096/CREAM/4x/stereo", BM_CallSize, 4096, 4096);
  benchmark::RegisterBenchmark("Calls8Frames/CREAM/4x/stereo", BM_CallSize, kBlock, 8);
  benchmark::RegisterBenchmark("WorstCall512/all/quality-switch", BM_WorstCall)->Iterations(1);
  benchmark::RegisterBenchmark("Prepare/again/48k/512", BM_PrepareAgain)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Prepare/new/48k/512", BM_PrepareNew)->Unit(benchmark::kMillisecond);
}

// Collects the real-time multiples so the targets can be checked after the run.
class TargetReporter : public benchmark::ConsoleReporter {
public:
  std::map<std::string, double> realtime;
  std::map<std::string, double> prepareMs;

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // A single run counts as it is; with --benchmark_repetitions the median of the repetitions.
    for (const Run& run : runs) {
      const bool single = run.run_type == Run::RT_Iteration;
      if (!single && !(run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")) {
        continue;
      }
      const std::string name = run.run_name.str();
      const auto found = run.counters.find("x_realtime");
      if (found != run.counters.end()) {
        realtime[name] = found->second.value;
      }
      if (name.rfind("Prepare/", 0) == 0) {
        prepareMs[name] = 1e3 * run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      }
    }
  }
};

constexpr double kFloorRatioTarget = 1.2;

// Nanoseconds per base-rate frame from a multiple of real time at 48 kHz.
double NanosecondsPerFrame(double realtime) {
  return 1e9 / (realtime * kRate);
}

void PrintTargets(const TargetReporter& reporter) {
  std::printf("\nTargets (48 kHz, 512-frame calls, stereo):\n");
  bool allMet = true;
  for (int factor : {4, 2}) {
    const double wanted = factor == 4 ? 50.0 : 100.0;
    for (int flavor = 0; flavor < fe::kFlavorCount; ++flavor) {
      const auto found = reporter.realtime.find("Process/" + FlavorLabel(flavor, factor, true));
      if (found == reporter.realtime.end()) {
        continue;
      }
      const bool met = found->second >= wanted;
      allMet = allMet && met;
      std::printf("  %-24s %8.1fx real time (target >= %.0fx) %s\n",
                  FlavorLabel(flavor, factor, true).c_str(), found->second, wanted, met ? "met" : "NOT MET");
    }
  }
  if (g_worstCallMicroseconds > 0.0) {
    const bool met = g_worstCallMicroseconds < 1000.0;
    allMet = allMet && met;
    std::printf("  worst single 512-frame call  %8.1f us (target < 1000 us) %s\n", g_worstCallMicroseconds,
                met ? "met" : "NOT MET");
  }
  for (const auto& [name, ms] : reporter.prepareMs) {
    const bool met = ms <= 1.0;
    allMet = allMet && met;
    std::printf("  %-28s %8.3f ms (target <= 1 ms) %s\n", name.c_str(), ms, met ? "met" : "NOT MET");
  }
  std::printf(
      "\nEngine against its floor (ns per 48 kHz stereo frame; target ratio <= %.1f). The floor is the\n"
      "flavor's shaper, tick and control ticks as the renderer runs them, with nothing else; the\n"
      "tick alone (held in registers where the flavor has a PairRun) is shown beside it:\n",
      kFloorRatioTarget);
  for (int factor : {4, 2}) {
    for (int flavor = 0; flavor < fe::kFlavorCount; ++flavor) {
      const std::string label = FlavorLabel(flavor, factor, true);
      const auto engine = reporter.realtime.find("Process/" + label);
      const auto floor = reporter.realtime.find("Floor/" + label);
      if (engine == reporter.realtime.end() || floor == reporter.realtime.end()) {
        continue;
      }
      const auto held = reporter.realtime.find("TickHeld/" + label);
      const auto alone = reporter.realtime.find("TickAlone/" + label);
      const auto tick = held != reporter.realtime.end() ? held : alone;
      const double engineNs = NanosecondsPerFrame(engine->second);
      const double floorNs = NanosecondsPerFrame(floor->second);
      const double ratio = engineNs / floorNs;
      const bool met = ratio <= kFloorRatioTarget;
      allMet = allMet && met;
      std::printf("  %-24s engine %7.1f ns  floor %7.1f ns  ratio %5.2f", label.c_str(), engineNs, floorNs,
                  ratio);
      if (tick != reporter.realtime.end()) {
        std::printf("  (tick %s %7.1f ns)", held != reporter.realtime.end() ? "held " : "alone",
                    NanosecondsPerFrame(tick->second));
      }
      std::printf(" %s\n", met ? "met" : "NOT MET");
    }
  }
  std::printf("%s\n", allMet ? "All measured targets met." : "Some targets NOT met.");
}

} // namespace

int main(int argc, char** argv) {
  EnableFlushToZero();
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  TargetReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintTargets(reporter);
  benchmark::Shutdown();
  return 0;
}
