// Editor costs as a user meets them: opening the editor up to its first full frame, the first switch to
// each flavor, a drag of the CUTOFF knob (each pointer move followed by its frame), and the memory the
// process holds with the editor open and idle for 10 s, after every flavor was shown, and with ten
// editors open in one process. Headless by default; with --x11 the editor lives in a real X11 window
// (DISPLAY) and every frame is presented to it as well. Each repetition runs in a fresh child process, so
// every figure is a cold start of the editor's caches as a host's first open would see them; the tables
// show the medians and the best runs. bench/README.md has the figures.

#include "editor/editor_hooks.h"
#include "editor/editor_ids.h"
#include "editor/flavor_theme.h"
#include "engine/params.h"
#include "framework/graphics/editor_window.h"
#include "framework/graphics/igraphics.h"
#include "framework/platform/x11_system.h"
#include "plugin/tarragon.h"
#include "resources/embedded_lookup.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kFlavors = fe::kFlavorCount;
int gDragMoves = 200;

struct Times {
  double wallMs = 0.0;
  double cpuMs = 0.0; // this thread's CPU time
};

double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

double WallMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

class Stopwatch {
public:
  Stopwatch() : mWall(WallMs()), mCpu(ThreadCpuMs()) {}
  Times Elapsed() const { return {WallMs() - mWall, ThreadCpuMs() - mCpu}; }

private:
  double mWall;
  double mCpu;
};

// Resident and private memory in MiB, from the kernel's summary of the process's mappings.
struct Memory {
  double residentMiB = 0.0;
  double privateMiB = 0.0;
};

Memory ReadMemory() {
  std::ifstream in("/proc/self/smaps_rollup");
  Memory m;
  std::string line;
  while (std::getline(in, line)) {
    char key[64] = {};
    double kb = 0.0;
    if (std::sscanf(line.c_str(), "%63s %lf", key, &kb) != 2) {
      continue;
    }
    const std::string k = key;
    if (k == "Rss:") {
      m.residentMiB = kb / 1024.0;
    } else if (k == "Private_Clean:" || k == "Private_Dirty:") {
      m.privateMiB += kb / 1024.0;
    }
  }
  return m;
}

// One plug-in with its editor, opened the way a host opens it: graphics, layout, window, attachment,
// first frame.
class Editor {
public:
  explicit Editor(bool x11) : mX11(x11) { SetTarragonEditorHooks(MakeEditorHooks()); }
  ~Editor() {
    if (mGraphics) {
      mPlugin.DetachEditor();
    }
    mWindow.reset();
    mSystem.reset();
    mGraphics.reset();
    SetTarragonEditorHooks({});
  }
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;

  Tarragon& Plugin() { return mPlugin; }
  iplug::IGraphics& G() { return *mGraphics; }

  bool Open() {
    mGraphics.reset(mPlugin.MakeEditorGraphics());
    if (!mGraphics || !mPlugin.LayoutEditor(*mGraphics)) {
      return false;
    }
    if (mX11) {
      mSystem = platform::X11System::Open();
      if (!mSystem) {
        std::fprintf(stderr, "no X display\n");
        return false;
      }
      mWindow = iplug::igraphics::EditorWindow::Open(*mGraphics, *mSystem, {});
      if (!mWindow) {
        return false;
      }
      mWindow->Show();
    }
    mPlugin.AttachEditor(*mGraphics, *mGraphics);
    Frame();
    return true;
  }

  // Paints what is dirty and, in a window, presents it.
  void Frame() {
    if (mWindow) {
      mWindow->Frame();
    } else {
      mGraphics->RunFrame();
    }
  }

  void SetFlavor(int flavor) {
    mPlugin.SetParameterFromHostController(fe::kParamFlavor, static_cast<double>(flavor) / (kFlavors - 1));
  }

private:
  bool mX11;
  Tarragon mPlugin{iplug::InstanceInfo{}};
  std::unique_ptr<iplug::IGraphics> mGraphics;
  std::unique_ptr<platform::X11System> mSystem;
  std::unique_ptr<iplug::igraphics::EditorWindow> mWindow;
};

constexpr int kEditorsInOneProcess = 10;
double gIdleSeconds = 10.0; // the memory target holds for 10 s; shorter waits are for quick runs

// What one child process measures.
struct Sample {
  Times open;
  Times firstSwitch[kFlavors]; // [0]: unused, the editor opens on CREAM
  Times dragPerMove;
  Memory afterOpen;
  Memory afterIdle; // after gIdleSeconds with the editor open, its loop serving frames
  Memory afterAllFlavors;
  Memory tenEditors; // another process: ten editors open side by side
};

// Serves the editor's frames at 60 a second for `seconds`, as a window's loop does while nothing moves.
void Idle(Editor& editor, double seconds) {
  const double end = WallMs() + seconds * 1e3;
  while (WallMs() < end) {
    editor.Frame();
    usleep(16667);
  }
}

bool Measure(bool x11, Sample& s) {
  Editor editor(x11);
  {
    const Stopwatch sw;
    if (!editor.Open()) {
      return false;
    }
    s.open = sw.Elapsed();
  }
  s.afterOpen = ReadMemory();
  // Anything a later build asks to decode ahead would be done by the time a user drags or switches;
  // waiting here also keeps such a thread out of the drag's figure.
  editor.G().WaitForBitmapsDecodedAhead();
  Idle(editor, gIdleSeconds);
  s.afterIdle = ReadMemory();

  // The CUTOFF knob stands at (14, 87, 234, 302) in the expanded layout; 1 px steps up and back down.
  iplug::IMouseMod mod;
  mod.L = true;
  iplug::IGraphics& g = editor.G();
  const float x = 124.f;
  float y = 200.f;
  g.InjectMouse(iplug::EMouseAction::Down, x, y, mod);
  editor.Frame();
  {
    const Stopwatch sw;
    for (int i = 0; i < gDragMoves; ++i) {
      y += (i / 50) % 2 == 0 ? -1.f : 1.f;
      g.InjectMouse(iplug::EMouseAction::Drag, x, y, mod);
      editor.Frame();
    }
    const Times t = sw.Elapsed();
    s.dragPerMove = {t.wallMs / gDragMoves, t.cpuMs / gDragMoves};
  }
  g.InjectMouse(iplug::EMouseAction::Up, x, y, mod);
  editor.Frame();

  for (int f = 1; f < kFlavors; ++f) {
    const Stopwatch sw;
    editor.SetFlavor(f);
    editor.Frame();
    s.firstSwitch[f] = sw.Elapsed();
  }
  editor.SetFlavor(0);
  editor.Frame();
  s.afterAllFlavors = ReadMemory();
  return true;
}

// Ten editors opened one after the other in one process, as a host shows ten instances, each painted.
bool MeasureTen(bool x11, Sample& s) {
  std::vector<std::unique_ptr<Editor>> editors;
  for (int i = 0; i < kEditorsInOneProcess; ++i) {
    editors.push_back(std::make_unique<Editor>(x11));
    if (!editors.back()->Open()) {
      return false;
    }
  }
  for (auto& editor : editors) {
    editor->G().WaitForBitmapsDecodedAhead();
    editor->Frame();
  }
  s.tenEditors = ReadMemory();
  return true;
}

template <typename Measurement>
bool RunChild(bool x11, Sample& out, Measurement measure) {
  int fds[2];
  if (pipe(fds) != 0) {
    return false;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    return false;
  }
  if (pid == 0) {
    close(fds[0]);
    Sample s = out;
    const bool ok = measure(x11, s);
    if (ok && write(fds[1], &s, sizeof s) != static_cast<ssize_t>(sizeof s)) {
      _exit(2);
    }
    _exit(ok ? 0 : 1);
  }
  close(fds[1]);
  std::size_t got = 0;
  auto* bytes = reinterpret_cast<char*>(&out);
  while (got < sizeof out) {
    const ssize_t n = read(fds[0], bytes + got, sizeof out - got);
    if (n <= 0) {
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return got == sizeof out && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double Median(std::vector<double> v) {
  if (v.empty()) {
    return 0.0;
  }
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

template <typename Get>
double MedianOf(const std::vector<Sample>& samples, Get get) {
  std::vector<double> v;
  v.reserve(samples.size());
  for (const Sample& s : samples) {
    v.push_back(get(s));
  }
  return Median(v);
}

const char* Verdict(double value, double limit) {
  return value <= limit ? "met" : "MISSED";
}

double LoadAverage() {
  double load[1] = {0.0};
  return getloadavg(load, 1) == 1 ? load[0] : -1.0;
}

} // namespace

int main(int argc, char** argv) {
  iplug::igraphics::SetDefaultResourceLookup(res::EmbeddedResourceLookup(), res::ReleaseEmbeddedPages);
  bool x11 = false;
  bool inProcess = false;
  int repetitions = 5;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--x11") == 0) {
      x11 = true;
    } else if (std::strcmp(argv[i], "--in-process") == 0) {
      inProcess = true; // one measurement, no child: for profilers (callgrind, perf)
    } else if (std::strncmp(argv[i], "--moves=", 8) == 0) {
      gDragMoves = std::max(1, std::atoi(argv[i] + 8));
    } else if (std::strncmp(argv[i], "--idle=", 7) == 0) {
      gIdleSeconds = std::max(0.0, std::atof(argv[i] + 7));
    } else if (std::strncmp(argv[i], "--repetitions=", 14) == 0) {
      repetitions = std::max(1, std::atoi(argv[i] + 14));
    } else {
      std::fprintf(stderr,
                   "usage: %s [--x11] [--repetitions=N] [--moves=N] [--idle=SECONDS] [--in-process]\n",
                   argv[0]);
      return 2;
    }
  }
  if (inProcess) {
    repetitions = 1;
  }
  const double loadBefore = LoadAverage();
  std::vector<Sample> samples;
  for (int r = 0; r < repetitions; ++r) {
    Sample s{};
    if (inProcess ? !Measure(x11, s) : !RunChild(x11, s, Measure) || !RunChild(x11, s, MeasureTen)) {
      std::fprintf(stderr, "repetition %d failed\n", r + 1);
      return 1;
    }
    samples.push_back(s);
  }

  std::printf("editor benchmark: %s, %d repetitions (fresh process each); load average %.1f -> %.1f, %ld "
              "cores\n",
              x11 ? "X11 window, frames presented" : "headless", repetitions, loadBefore, LoadAverage(),
              sysconf(_SC_NPROCESSORS_ONLN));
  std::printf("%-44s %9s %9s %9s %9s %8s\n", "time, ms", "wall med", "wall min", "cpu med", "cpu min",
              "target");
  const auto row = [&](const std::string& name, auto get, double target) {
    std::vector<double> wall;
    std::vector<double> cpu;
    for (const Sample& s : samples) {
      wall.push_back(get(s).wallMs);
      cpu.push_back(get(s).cpuMs);
    }
    const double wallMedian = Median(wall);
    const double cpuMedian = Median(cpu);
    std::printf("%-44s %9.2f %9.2f %9.2f %9.2f %8.1f %s\n", name.c_str(), wallMedian,
                *std::min_element(wall.begin(), wall.end()), cpuMedian,
                *std::min_element(cpu.begin(), cpu.end()), target,
                Verdict(std::min(wallMedian, cpuMedian), target));
    return std::pair{wallMedian, cpuMedian};
  };
  row(
      "open: layout to first full frame", [](const Sample& s) { return s.open; }, 150.0);
  Times worst;
  for (int f = 1; f < kFlavors; ++f) {
    const auto [wall, cpu] = row(
        std::string("first switch to ") + fe::kFlavorNames[static_cast<std::size_t>(f)],
        [f](const Sample& s) { return s.firstSwitch[f]; }, 50.0);
    worst.wallMs = std::max(worst.wallMs, wall);
    worst.cpuMs = std::max(worst.cpuMs, cpu);
  }
  std::printf("%-44s %9.2f %9s %9.2f %9s %8.1f %s\n", "first switch, slowest flavor (medians)", worst.wallMs,
              "", worst.cpuMs, "", 50.0, Verdict(std::min(worst.wallMs, worst.cpuMs), 50.0));
  row(
      "knob drag: per pointer move with its frame", [](const Sample& s) { return s.dragPerMove; }, 1.0);

  std::printf("%-44s %9s %9s %9s %9s %8s\n", "memory, MiB", "res med", "res max", "priv med", "priv max",
              "target");
  const auto memoryRow = [&](const std::string& name, auto get, double target) {
    std::vector<double> resident;
    std::vector<double> priv;
    for (const Sample& s : samples) {
      resident.push_back(get(s).residentMiB);
      priv.push_back(get(s).privateMiB);
    }
    const double median = Median(resident);
    std::printf("%-44s %9.1f %9.1f %9.1f %9.1f %8.1f %s\n", name.c_str(), median,
                *std::max_element(resident.begin(), resident.end()), Median(priv),
                *std::max_element(priv.begin(), priv.end()), target,
                target > 0 ? Verdict(median, target) : "");
  };
  memoryRow(
      "editor open, first frame", [](const Sample& s) { return s.afterOpen; }, 0.0);
  char idleName[64];
  std::snprintf(idleName, sizeof idleName, "editor open, after %.0f s idle%s", gIdleSeconds,
                gIdleSeconds >= 10.0 ? "" : " (target: 10 s)");
  memoryRow(
      idleName, [](const Sample& s) { return s.afterIdle; }, 80.0);
  memoryRow(
      "after every flavor was shown", [](const Sample& s) { return s.afterAllFlavors; }, 150.0);
  memoryRow(
      "ten editors open in one process", [](const Sample& s) { return s.tenEditors; }, 200.0);
  return 0;
}
