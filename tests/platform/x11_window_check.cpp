// Integration check of the X11 backend against a real X server (run under tests/support/with_x_server.sh): a
// window opens and shows the painted frame, timers fire inside a modal loop, and clicks and a key sent with
// xdotool reach the control under the pointer, real presses counted into single and double clicks, what the
// windows tell a window manager, and another process's window kept above ours. Exits 0 when everything held.
#include "framework/graphics/editor_window.h"
#include "framework/platform/x11_system.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Last: Xlib's macros clash with names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {

using namespace iplug;
using namespace std::chrono_literals;

// A host's run loop reduced to what the backend asks of it: file descriptors and one timer, which ticks at
// the interval of its last registration until it is stopped. Like a real host it calls its callbacks where
// it keeps them, so it counts the watches changed from inside a watch's call and the timer changed from
// inside its tick (the backend changes neither there).
class FakeHostLoop : public platform::ExternalLoop {
public:
  bool WatchFd(int fd, std::function<void()> onReadable) override {
    NoteChange(Calling::Watch);
    mWatches[fd] = std::move(onReadable);
    return true;
  }
  void UnwatchFd(int fd) override {
    NoteChange(Calling::Watch);
    mWatches.erase(fd);
  }
  bool StartTimer(std::chrono::milliseconds interval, std::function<void()> onTick) override {
    NoteChange(Calling::Tick);
    mInterval = interval;
    mNextTick = std::chrono::steady_clock::now() + interval;
    mOnTick = std::move(onTick);
    ++mStarts;
    return true;
  }
  void StopTimer() override {
    NoteChange(Calling::Tick);
    mOnTick = nullptr;
  }

  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      const auto now = std::chrono::steady_clock::now();
      if (now > end) {
        return false;
      }
      const auto wakeAt = mOnTick ? std::min(mNextTick, end) : end;
      std::vector<pollfd> polled;
      for (const auto& [fd, onReadable] : mWatches) {
        polled.push_back(pollfd{fd, POLLIN, 0});
      }
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wakeAt - now).count();
      if (poll(polled.data(), polled.size(), static_cast<int>(std::max<long long>(wait, 0))) > 0) {
        for (const pollfd& entry : polled) {
          const auto it = mWatches.find(entry.fd);
          if (entry.revents != 0 && it != mWatches.end()) {
            Call(Calling::Watch, it->second);
          }
        }
      }
      if (mOnTick && std::chrono::steady_clock::now() >= mNextTick) {
        mNextTick += mInterval;
        Call(Calling::Tick, mOnTick);
      }
    }
    return true;
  }
  void RunFor(std::chrono::milliseconds span) {
    (void)RunUntil([] { return false; }, span);
  }

  [[nodiscard]] bool Ticking() const { return mOnTick != nullptr; }
  [[nodiscard]] int Starts() const { return mStarts; }
  [[nodiscard]] int ChangesInsideCalls() const { return mChangesInsideCalls; }

private:
  enum class Calling { Nothing, Watch, Tick };
  void NoteChange(Calling table) { mChangesInsideCalls += mCalling == table ? 1 : 0; }
  void Call(Calling table, const std::function<void()>& callback) {
    const std::function<void()> run = callback; // a change would destroy it: counted, and survived
    mCalling = table;
    run();
    mCalling = Calling::Nothing;
  }

  std::map<int, std::function<void()>> mWatches;
  std::function<void()> mOnTick;
  std::chrono::milliseconds mInterval{10};
  std::chrono::steady_clock::time_point mNextTick{};
  int mStarts = 0;
  Calling mCalling = Calling::Nothing;
  int mChangesInsideCalls = 0;
};

class TwoColours : public IControl {
public:
  explicit TwoColours(std::vector<std::string>& log) : IControl(IRECT{0, 0, 200, 100}), mLog(log) {}
  IColor left{255, 255, 0, 0};
  int framesToAnimate = 0; // repaints itself on this many more frames, as an animation does
  int paints = 0;
  bool NeedsRedraw() override { return framesToAnimate > 0 || IControl::NeedsRedraw(); }
  void Paint(IGraphics& g) override {
    ++paints;
    framesToAnimate = std::max(framesToAnimate - 1, 0);
    g.FillRect(left, IRECT{0, 0, 100, 100});
    g.FillRect(IColor{255, 0, 0, 255}, IRECT{100, 0, 200, 100});
  }
  void HandleMouseDown(float x, float y, const IMouseMod&) override {
    mLog.push_back("down " + std::to_string(int(x)) + "," + std::to_string(int(y)));
  }
  void HandleMouseUp(float, float, const IMouseMod&) override { mLog.push_back("up"); }
  void HandleDoubleClick(float, float, const IMouseMod&) override { mLog.push_back("dbl"); }
  bool HandleKeyDown(float, float, const IKeyPress& key) override {
    mLog.push_back("key " + std::to_string(key.VK));
    return true;
  }

private:
  std::vector<std::string>& mLog;
};

pid_t Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) {
    argv.push_back(const_cast<char*>(a.c_str()));
  }
  argv.push_back(nullptr);
  pid_t pid = 0;
  return posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

// How long a check waits for what only load delays (another process starting, the X server passing input
// on); the waits end as soon as it happens, so the bound can be generous.
constexpr std::chrono::seconds kPatience{30};

bool WaitFor(platform::X11System& sys, const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) {
      return false;
    }
    sys.ProcessPending(20ms);
  }
  return true;
}

// What a command printed (xprop, xwininfo), or "" when it could not run.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
      out += buffer;
    }
    pclose(pipe);
  }
  return out;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

bool Check(bool ok, const char* what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
  return ok;
}

} // namespace

int main() {
  auto sys = platform::X11System::Open();
  if (!Check(sys != nullptr, "display opened")) {
    return 1;
  }
  std::vector<std::string> log;
  IGraphics g(nullptr, 200, 100);
  auto* colours = static_cast<TwoColours*>(g.AttachControl(new TwoColours(log)));
  auto editor = EditorWindow::Open(g, *sys, {});
  if (!Check(editor != nullptr, "window realised")) {
    return 1;
  }
  editor->Show();

  bool ok = true;
  const bool shown = WaitFor(
      *sys,
      [&] {
        int w = 0, h = 0;
        const auto pixels = sys->CaptureWindow(editor->GetWindow(), w, h);
        return w == 200 && h == 100 && pixels[50 * 200 + 50] == 0xFF0000 &&
               pixels[50 * 200 + 150] == 0x0000FF;
      },
      5s);
  ok = Check(shown, "frame presented: red left, blue right") && ok;

  int ticks = 0;
  const platform::TimerId timer = sys->Loop().AddTimer(10ms, [&] { ++ticks; });
  ok = Check(sys->Loop().RunModal([&] { return ticks >= 3; }),
             "timer fired three times inside a modal loop") &&
       ok;
  sys->Loop().RemoveTimer(timer);

  // Idle, the loop sleeps until its next timer or a watched descriptor: one wake-up per tick, never a
  // busy wait for the due time, and a descriptor wakes it at once.
  {
    auto quiet = platform::X11System::Open();
    int quietTicks = 0;
    int woken = 0;
    int fds[2];
    ok = Check(quiet != nullptr && pipe(fds) == 0, "second display and a pipe opened") && ok;
    const platform::WatchId watch = quiet->Loop().WatchFd(fds[0], [&] {
      char byte = 0;
      woken += static_cast<int>(read(fds[0], &byte, 1));
    });
    quiet->Loop().AddTimer(25ms, [&] {
      if (++quietTicks == 4) {
        (void)write(fds[1], "x", 1);
      }
    });
    const long long before = quiet->Turns();
    ok = Check(quiet->Loop().RunModal([&] { return quietTicks >= 8; }), "quiet loop ran") && ok;
    const long long turns = quiet->Turns() - before;
    std::printf("quiet loop: %lld wake-ups for 8 timer ticks and one pipe write\n", turns);
    ok = Check(woken == 1, "the watched pipe woke the loop") && ok;
    ok = Check(turns <= 8 + 1 + 2, "idle loop: one wake-up per timer tick") && ok;
    quiet->Loop().UnwatchFd(watch);
    close(fds[0]);
    close(fds[1]);
  }

  const std::string id = std::to_string(editor->GetWindow().NativeHandle());
  const pid_t clicker = Spawn({"xdotool", "mousemove", "--window", id, "150", "50", "click", "1"});
  ok = Check(clicker > 0, "xdotool started") && ok;
  const bool clicked = WaitFor(
      *sys, [&] { return log.size() >= 2; }, kPatience);
  int status = 0;
  if (clicker > 0) {
    waitpid(clicker, &status, 0);
  }
  ok = Check(clicked && log[0] == "down 150,50" && log[1] == "up", "click received at (150, 50)") && ok;

  const pid_t typist = Spawn({"xdotool", "key", "a"});
  const bool typed = WaitFor(
      *sys, [&] { return log.size() >= 3; }, kPatience);
  if (typist > 0) {
    waitpid(typist, &status, 0);
  }
  ok = Check(typed && log[2] == "key 65", "key 'a' received as virtual key 0x41") && ok;

  // Inside a host: the host's fd watch and timer drive the same window.
  FakeHostLoop host;
  ok = Check(sys->AttachToExternalLoop(host), "attached to the host's run loop") && ok;
  colours->left = IColor{255, 0, 255, 0};
  colours->SetDirty(false);
  const bool repainted = host.RunUntil(
      [&] {
        int w = 0, h = 0;
        const auto pixels = sys->CaptureWindow(editor->GetWindow(), w, h);
        return w == 200 && pixels[50 * 200 + 50] == 0x00FF00;
      },
      kPatience);
  ok = Check(repainted, "host loop: frame repainted green") && ok;
  const pid_t second = Spawn({"xdotool", "mousemove", "--window", id, "40", "60", "click", "1"});
  const bool hostClicked = host.RunUntil([&] { return log.size() >= 5; }, kPatience);
  if (second > 0) {
    waitpid(second, &status, 0);
  }
  ok = Check(hostClicked && log[3] == "down 40,60", "host loop: click received at (40, 60)") && ok;
  // With nothing to paint the host's timer stops: the host wakes the editor for X events only. An
  // animation runs its frames on one registration of the host's timer and stops it again at its end.
  ok = Check(host.RunUntil([&] { return !host.Ticking(); }, kPatience),
             "host loop: no timer while nothing is due") &&
       ok;
  // A menu opened on the idle editor by something other than its window's input (another window, the
  // automation driver) is on the screen without any event of the editor's, and so is its closing.
  {
    IPopupMenu menu("", {"One", "Two"});
    const auto greenAt = [&](int x, int y) {
      int w = 0, h = 0;
      const auto pixels = sys->CaptureWindow(editor->GetWindow(), w, h);
      return w == 200 && pixels[static_cast<std::size_t>(y * 200 + x)] == 0x00FF00;
    };
    g.CreatePopupMenu(*colours, menu, IRECT{10, 10, 10, 10});
    ok = Check(host.RunUntil([&] { return !greenAt(30, 22); }, kPatience),
               "host loop: a menu opened from elsewhere is shown") &&
         ok;
    g.DismissPopupMenu();
    ok = Check(host.RunUntil([&] { return greenAt(30, 22); }, kPatience),
               "host loop: a menu closed from elsewhere is gone") &&
         ok;
    host.RunFor(300ms);
  }
  const int startsBefore = host.Starts();
  const int paintsBefore = colours->paints;
  colours->framesToAnimate = 30;
  colours->SetDirty(false);
  const bool animated = host.RunUntil([&] { return colours->framesToAnimate == 0; }, kPatience);
  (void)host.RunUntil([&] { return !host.Ticking(); }, kPatience);
  const int starts = host.Starts() - startsBefore;
  std::printf("host loop: %d frames painted on %d registrations of the host's timer\n",
              colours->paints - paintsBefore, starts);
  // A host that ticks late may make us register again now and then; never once per frame.
  ok = Check(animated && starts >= 1 && starts * 5 <= colours->paints - paintsBefore && !host.Ticking(),
             "host loop: an animation keeps the host's timer registration, and stops it at its end") &&
       ok;
  ok = Check(host.ChangesInsideCalls() == 0,
             "host loop: no registration changed from inside the host's calls") &&
       ok;
  sys->DetachFromExternalLoop();

  // X presses carry no click count: the layer counts two quick presses at one spot as a click and a
  // double click, and two presses further apart in time as two clicks.
  struct Pair {
    const char* delayMs;
    std::vector<std::string> expected;
    const char* what;
  };
  for (const Pair& pair :
       {Pair{"100", {"down 60,50", "up", "dbl"}, "quick pair: a click, then a double click"},
        Pair{"700", {"down 60,50", "up", "down 60,50", "up"}, "slow pair: two clicks"}}) {
    const std::size_t before = log.size();
    const pid_t twice = Spawn({"xdotool", "mousemove", "--window", id, "60", "50", "click", "--repeat", "2",
                               "--delay", pair.delayMs, "1"});
    if (twice > 0) {
      // The whole pair has been sent once xdotool has ended.
      static_cast<void>(WaitFor(
          *sys, [&] { return waitpid(twice, &status, WNOHANG) != 0; }, kPatience));
    }
    static_cast<void>(WaitFor(
        *sys, [&] { return log.size() >= before + pair.expected.size(); }, kPatience));
    sys->ProcessPending(100ms);
    const std::vector<std::string> got(log.begin() + static_cast<long>(before), log.end());
    ok = Check(got == pair.expected, pair.what) && ok;
  }

  // Keys without a character type nothing into a text field: Shift, then Shift+Left, keep "abc" whole.
  {
    g.CreateTextEntry(*colours, IText(), IRECT{0, 0, 200, 30}, "abc", 0);
    const pid_t shift = Spawn({"xdotool", "key", "shift", "shift+Left"});
    if (shift > 0) {
      static_cast<void>(WaitFor(
          *sys, [&] { return waitpid(shift, &status, WNOHANG) != 0; }, kPatience));
    }
    sys->ProcessPending(100ms);
    const TextEntryStatus entry = g.GetTextEntryStatus();
    ok = Check(entry.open && entry.text == u"abc", "Shift and Shift+Left leave the field's text whole") && ok;
  }

  // What a window manager reads (here without one, so positions are the program's own): one size,
  // following the window's; the program's class and process; a dialog of its owner, centred over it.
  {
    sys->SetProgramName("Probe");
    platform::WindowOptions mainOptions;
    mainOptions.kind = platform::WindowKind::Main;
    mainOptions.width = 300;
    mainOptions.height = 200;
    auto main = sys->CreateWindow(mainOptions);
    ok = Check(main && main->Realize(), "main window realised") && ok;
    main->SetPosition(100, 80);
    main->Show();
    const std::string mainId = std::to_string(main->NativeHandle());
    const std::string hints = Output("xprop -id " + mainId + " WM_NORMAL_HINTS");
    ok = Check(Contains(hints, "minimum size: 300 by 200") && Contains(hints, "maximum size: 300 by 200"),
               "size hints: min = max = the window's size") &&
         ok;
    main->SetSize(320, 210);
    const std::string resized = Output("xprop -id " + mainId + " WM_NORMAL_HINTS");
    ok = Check(Contains(resized, "minimum size: 320 by 210") && Contains(resized, "maximum size: 320 by 210"),
               "size hints follow a resize") &&
         ok;
    const std::string facts = Output("xprop -id " + mainId + " WM_CLASS _NET_WM_PID _NET_WM_WINDOW_TYPE");
    ok = Check(Contains(facts, "WM_CLASS(STRING) = \"probe\", \"Probe\"") &&
                   Contains(facts, "_NET_WM_PID(CARDINAL) = " + std::to_string(getpid())) &&
                   Contains(facts, "= _NET_WM_WINDOW_TYPE_NORMAL"),
               "the program's class, process and a normal window's type") &&
         ok;

    platform::WindowOptions dialogOptions;
    dialogOptions.kind = platform::WindowKind::Dialog;
    dialogOptions.width = 100;
    dialogOptions.height = 60;
    dialogOptions.owner = main.get();
    auto dialog = sys->CreateWindow(dialogOptions);
    ok = Check(dialog && dialog->Realize(), "dialog realised") && ok;
    dialog->Show();
    const std::string dialogId = std::to_string(dialog->NativeHandle());
    char ownerHex[32];
    std::snprintf(ownerHex, sizeof ownerHex, "0x%lx", static_cast<unsigned long>(main->NativeHandle()));
    const std::string dialogFacts =
        Output("xprop -id " + dialogId + " WM_TRANSIENT_FOR _NET_WM_WINDOW_TYPE _NET_WM_STATE");
    ok = Check(Contains(dialogFacts, std::string("window id # ") + ownerHex) &&
                   Contains(dialogFacts, "= _NET_WM_WINDOW_TYPE_DIALOG") &&
                   Contains(dialogFacts, "= _NET_WM_STATE_MODAL"),
               "a dialog is transient for its owner, of the dialog type and modal") &&
         ok;
    const std::string where = Output("xwininfo -id " + dialogId);
    ok = Check(Contains(where, "Absolute upper-left X:  210") &&
                   Contains(where, "Absolute upper-left Y:  155"),
               "a dialog opens centred over its owner") &&
         ok;
  }

  // A prompt's program that does not take the window to stay above from its arguments: its window is made
  // transient for ours once it shows, while the prompt is open. Once the prompt has ended, its program's
  // id may name another process, whose windows are left be.
  const struct {
    bool promptOpen;
    const char* what;
  } adoptions[] = {{true, "the other process's window is transient for ours"},
                   {false, "a process that took a finished prompt's id keeps its window to itself"}};
  for (const auto& adoption : adoptions) {
    int fds[2] = {-1, -1};
    ok = Check(pipe(fds) == 0, "pipe for the other process's window id") && ok;
    const pid_t other = fork();
    if (other == 0) {
      Display* d = XOpenDisplay(nullptr);
      const long self = getpid();
      const auto markWithPid = [&](::Window marked) {
        XChangeProperty(d, marked, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&self), 1);
      };
      // A toolkit's hidden leader window carries the process id as well, and comes first; it is not the
      // one to keep above.
      markWithPid(XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0));
      XSync(d, False);
      usleep(300'000);
      const ::Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 300, 0, 100, 100, 0, 0, 0);
      markWithPid(w);
      XMapWindow(d, w);
      XSync(d, False);
      (void)!write(fds[1], &w, sizeof w);
      pause();
      _exit(0);
    }
    editor->GetWindow().KeepWindowsOfProcessAbove(other, [&adoption] { return adoption.promptOpen; });
    pollfd answer{fds[0], POLLIN, 0};
    ::Window otherWindow = 0;
    const bool started = other > 0 &&
                         WaitFor(
                             *sys, [&] { return poll(&answer, 1, 0) > 0; }, kPatience) &&
                         read(fds[0], &otherWindow, sizeof otherWindow) == sizeof otherWindow;
    ok = Check(started, "another process showed a window") && ok;
    Display* look = XOpenDisplay(nullptr);
    const auto transient = [&] {
      ::Window above = 0;
      return XGetTransientForHint(look, otherWindow, &above) && above == editor->GetWindow().NativeHandle();
    };
    // Where the window must stay its own, the loop is served for a while to give it every chance.
    const bool adopted = started && WaitFor(*sys, transient, adoption.promptOpen ? kPatience : 1s);
    ok = Check(started && adopted == adoption.promptOpen, adoption.what) && ok;
    XCloseDisplay(look);
    if (other > 0) {
      kill(other, SIGKILL);
      waitpid(other, &status, 0);
    }
    close(fds[0]);
    close(fds[1]);
  }

  editor.reset();
  return ok ? 0 : 1;
}
