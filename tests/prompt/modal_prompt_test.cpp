// Modal prompts of the layer: while one runs the other windows take no input but still paint and tick,
// a prompt whose owner window goes away ends its program, and a host that reaps children, runs fork
// handlers or starts prompts from passing threads loses nothing to them.
#include "framework/platform/headless.h"
#include "framework/prompt/file_prompt.h"
#include "framework/prompt/message_prompt.h"
#include "framework/prompt/modal_process.h"
#include "framework/prompt/prompt_runner_protocol.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <semaphore.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace platform;
using namespace std::chrono_literals;

constexpr EventType kAllTypes[] = {EventType::MouseDown, EventType::MouseUp,     EventType::MouseMove,
                                   EventType::Wheel,     EventType::KeyDown,     EventType::KeyUp,
                                   EventType::Char,      EventType::TouchCancel, EventType::Expose,
                                   EventType::Configure, EventType::Close,       EventType::User};

const char* Name(EventType type) {
  switch (type) {
  case EventType::MouseDown:
    return "MouseDown";
  case EventType::MouseUp:
    return "MouseUp";
  case EventType::MouseMove:
    return "MouseMove";
  case EventType::Wheel:
    return "Wheel";
  case EventType::KeyDown:
    return "KeyDown";
  case EventType::KeyUp:
    return "KeyUp";
  case EventType::Char:
    return "Char";
  case EventType::TouchCancel:
    return "TouchCancel";
  case EventType::MouseLeave:
    return "MouseLeave";
  case EventType::FocusLost:
    return "FocusLost";
  case EventType::Expose:
    return "Expose";
  case EventType::Configure:
    return "Configure";
  case EventType::Close:
    return "Close";
  case EventType::Timer:
    return "Timer";
  case EventType::User:
    return "User";
  }
  return "?";
}

struct ModalPrompt : ::testing::Test {
  std::unique_ptr<Window> MakeWindow(WindowKind kind, const TopLevel* owner = nullptr) {
    WindowOptions options;
    options.kind = kind;
    options.owner = owner;
    auto w = sys.CreateWindow(options);
    EXPECT_TRUE(w->Realize());
    return w;
  }

  // Which of the event types reach the window's handler.
  static std::vector<std::string> Reaching(Window& window) {
    std::vector<std::string> reached;
    window.SetHandler([&reached](const Event& e) {
      reached.push_back(Name(e.type));
      return true;
    });
    for (const EventType type : kAllTypes) {
      window.Send(MakeEvent(type));
    }
    window.SetHandler(nullptr);
    return reached;
  }

  // A chooser that waits for `release` to appear (at most about 5 s), then prints a path; its process id
  // goes to the file "pid".
  std::vector<std::string> WaitingChooser() const {
    return {"sh", "-c",
            "echo $$ > \"$0.new\"; mv \"$0.new\" \"$0\"; i=0; while [ ! -e \"$1\" ] && [ $i -lt 500 ]; do "
            "sleep 0.01; i=$((i+1)); done; "
            "echo /chosen",
            (folder / "pid").string(), (folder / "release").string()};
  }
  void Release() const { std::ofstream(folder / "release") << "go"; }
  int ChooserPid() const {
    int pid = 0;
    std::ifstream(folder / "pid") >> pid;
    return pid;
  }

  // Starts the program as a prompt of `owner` and serves the loop until the prompt has gone; the result
  // when its completion ran.
  std::optional<ModalProcessResult> RunPrompt(const TopLevel* owner, const std::string& title,
                                              const std::vector<std::string>& args) {
    std::optional<ModalProcessResult> answer;
    const auto prompt = ModalProcess::Start(sys.Loop(), owner, title, args,
                                            [&answer](const ModalProcessResult& r) { answer = r; });
    EXPECT_TRUE(prompt);
    EXPECT_FALSE(answer) << "the caller is not held until the program ends";
    EXPECT_TRUE(sys.Loop().RunModal([&] { return prompt->Finished(); }));
    return answer;
  }

  HeadlessSystem sys;
  TempFolder temp{"modal-prompt"};
  std::filesystem::path folder{temp.Root()};
};

// Whether the process runs: a zombie waiting for whoever adopted it to reap it runs no more.
bool Runs(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) {
    return false;
  }
  const std::size_t state = line.rfind(')') + 2;
  return state < line.size() && line[state] != 'Z' && line[state] != 'X';
}

// Whether the process stops running: a kill takes effect when the process is next scheduled, so this
// looks again for a while (a process that keeps running stays so for seconds).
bool Ends(int pid) {
  for (int look = 0; look < 500 && Runs(pid); ++look) {
    usleep(10'000);
  }
  return !Runs(pid);
}

// Hosts that reap every child of their process, which would take the prompt's program from it.
void ReapEveryChild(int) {
  const int saved = errno;
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  errno = saved;
}

// The ways a host takes every child's status from the process: SIGCHLD ignored, or a handler reaping them.
struct ReapingHost {
  const char* host;
  struct sigaction onChild;
};
std::vector<ReapingHost> ReapingHosts() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction reap {};
  reap.sa_handler = ReapEveryChild;
  reap.sa_flags = SA_RESTART;
  return {{"SIGCHLD ignored", ignore}, {"a handler that reaps every child", reap}};
}

// Children of this process, whichever of its threads made them.
std::set<int> ChildrenOfThisProcess() {
  std::set<int> children;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream list(task.path() / "children");
    for (int pid = 0; list >> pid;) {
      children.insert(pid);
    }
  }
  return children;
}

bool HasRunningChild(int pid) {
  std::ifstream list("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  for (int child = 0; list >> child;) {
    if (Runs(child)) {
      return true;
    }
  }
  return false;
}

// The kernel's clone3 arguments (up to set_tid_size), for a child made with a chosen process id.
struct CloneArgs {
  std::uint64_t flags = 0, pidfd = 0, childTid = 0, parentTid = 0, exitSignal = SIGCHLD, stack = 0,
                stackSize = 0, tls = 0, setTid = 0, setTidSize = 0;
};

// A child of this process that lives a few seconds unless something ends it, leading a process group of
// its own as a prompt's helper process did. It takes the id `wanted` when that is free (root may choose);
// otherwise any.
pid_t StartNeighbour(pid_t wanted) {
  pid_t pid = -1;
  if (wanted > 0) {
    pid_t tid = wanted;
    CloneArgs args;
    args.setTid = reinterpret_cast<std::uintptr_t>(&tid);
    args.setTidSize = 1;
    pid = static_cast<pid_t>(syscall(SYS_clone3, &args, sizeof args));
  }
  if (pid < 0) {
    pid = fork();
  }
  if (pid == 0) {
    setpgid(0, 0);
    timespec wait{3, 0};
    nanosleep(&wait, nullptr);
    _exit(0);
  }
  return pid;
}

// The parent of a process (0 when it cannot be read).
int ParentOf(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) {
    return 0;
  }
  std::istringstream rest(line.substr(line.rfind(')') + 1));
  std::string state;
  int parent = 0;
  rest >> state >> parent;
  return parent;
}

// A forked test host's bound on its wait for an answer: ten seconds of real time, looked at from the
// loop every few milliseconds (the headless loop's own clock runs ahead of real time).
bool TimeIsUp(HeadlessLoop& loop) {
  static const auto deadline = std::chrono::steady_clock::now() + 10s;
  static const TimerId look = loop.AddTimer(5ms, [] {});
  (void)look;
  return std::chrono::steady_clock::now() > deadline;
}

// Waits (bounded) for a forked test host to end and says how it ended.
std::string HowItEnded(pid_t host) {
  int status = 0;
  pid_t ended = 0;
  for (int look = 0; look < 3000 && ended == 0; ++look) {
    ended = waitpid(host, &status, WNOHANG);
    usleep(10'000);
  }
  if (ended == 0) {
    kill(host, SIGKILL);
    waitpid(host, &status, 0);
    return "still running after 30 s";
  }
  if (WIFSIGNALED(status)) {
    return std::string("killed by ") + sigabbrev_np(WTERMSIG(status));
  }
  return "exit " + std::to_string(WEXITSTATUS(status));
}

const std::vector<std::string> kEverything{"MouseDown", "MouseUp",   "MouseMove", "Wheel",
                                           "KeyDown",   "KeyUp",     "Char",      "TouchCancel",
                                           "Expose",    "Configure", "Close",     "User"};
const std::vector<std::string> kNoInput{"Expose", "Configure", "Close", "User"};

TEST_F(ModalPrompt, OtherWindowsTakeNoInputWhileAPromptRunsButStillPaintAndTick) {
  auto editor = MakeWindow(WindowKind::Editor);
  auto main = MakeWindow(WindowKind::Main);
  int ticks = 0;
  std::vector<std::string> editorDuring;
  std::vector<std::string> mainDuring;
  sys.Loop().AddTimer(16ms, [&] {
    if (++ticks == 3) {
      editorDuring = Reaching(*editor);
      mainDuring = Reaching(*main);
      Release();
    }
  });
  const std::optional<ModalProcessResult> result = RunPrompt(editor.get(), "Open", WaitingChooser());
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->completed);
  EXPECT_EQ(result->output, "/chosen\n");
  EXPECT_GE(ticks, 3) << "timers keep firing inside the prompt";
  EXPECT_EQ(editorDuring, kNoInput);
  EXPECT_EQ(mainDuring, kNoInput);
  EXPECT_EQ(Reaching(*editor), kEverything) << "input reaches the editor again once the prompt is over";
}

// A host shows the editors of several instances, each served by a loop of its own: a chooser open in one
// leaves the others as they were.
TEST_F(ModalPrompt, APromptKeepsInputOnlyFromTheWindowsOfItsOwnLoop) {
  HeadlessSystem otherInstance;
  auto editor = MakeWindow(WindowKind::Editor);
  WindowOptions options;
  auto otherEditor = otherInstance.CreateWindow(options);
  ASSERT_TRUE(otherEditor->Realize());
  bool finished = false;
  const auto prompt = ModalProcess::Start(sys.Loop(), editor.get(), "Open", WaitingChooser(),
                                          [&finished](const ModalProcessResult&) { finished = true; });
  ASSERT_TRUE(prompt);
  EXPECT_EQ(Reaching(*editor), kNoInput);
  EXPECT_EQ(Reaching(*otherEditor), kEverything) << "another instance's editor";
  Release();
  EXPECT_TRUE(sys.Loop().RunModal([&] { return finished; }));
  EXPECT_EQ(Reaching(*editor), kEverything);
}

TEST_F(ModalPrompt, OnlyTheInnermostModalWindowAndWhatItOwnsTakeInput) {
  auto editor = MakeWindow(WindowKind::Editor);
  auto dialog = MakeWindow(WindowKind::Dialog);
  auto dialogMenu = MakeWindow(WindowKind::PopupMenu, dialog.get());
  auto inner = MakeWindow(WindowKind::Dialog, dialog.get());
  const struct {
    const char* label;
    std::vector<const TopLevel*> modals;
    std::vector<std::string> editor, dialog, dialogMenu, inner;
  } cases[] = {
      {"no modal", {}, kEverything, kEverything, kEverything, kEverything},
      {"a dialog", {dialog.get()}, kNoInput, kEverything, kEverything, kEverything},
      {"a dialog over the dialog", {dialog.get(), inner.get()}, kNoInput, kNoInput, kNoInput, kEverything},
  };
  for (const auto& c : cases) {
    std::vector<std::unique_ptr<ModalScope>> scopes;
    for (const TopLevel* modal : c.modals) {
      scopes.push_back(std::make_unique<ModalScope>(modal));
    }
    EXPECT_EQ(Reaching(*editor), c.editor) << c.label;
    EXPECT_EQ(Reaching(*dialog), c.dialog) << c.label;
    EXPECT_EQ(Reaching(*dialogMenu), c.dialogMenu) << c.label;
    EXPECT_EQ(Reaching(*inner), c.inner) << c.label;
    while (!scopes.empty()) {
      scopes.pop_back(); // innermost first
    }
  }
}

TEST_F(ModalPrompt, ClosingTheOwnerWindowEndsTheChooserAndReportsNoChoice) {
  auto editor = MakeWindow(WindowKind::Editor);
  int pid = 0;
  bool promptKeepsTheGoneWindow = false;
  sys.Loop().AddTimer(16ms, [&] {
    if (!editor || !std::filesystem::exists(folder / "pid")) {
      return;
    }
    pid = ChooserPid();
    const TopLevel* gone = editor.get();
    editor.reset(); // the host closes the editor's window
    for (const TopLevel* t : WindowRegistry::Instance().List()) {
      promptKeepsTheGoneWindow =
          promptKeepsTheGoneWindow || (t->Kind() == WindowKind::Dialog && t->Owner() == gone);
    }
  });
  const std::optional<ModalProcessResult> result = RunPrompt(editor.get(), "Save", WaitingChooser());
  ASSERT_GT(pid, 0) << "the chooser ran";
  EXPECT_FALSE(result) << "nothing is reported to a window that went away";
  EXPECT_FALSE(promptKeepsTheGoneWindow) << "the prompt forgets the window that went away";
  // Its runner ends it beside the loop, at once.
  for (int look = 0; look < 500 && kill(pid, 0) == 0; ++look) {
    usleep(10'000);
  }
  EXPECT_EQ(kill(pid, 0), -1) << "the chooser process is gone";
  EXPECT_EQ(errno, ESRCH);
  for (const TopLevel* t : WindowRegistry::Instance().List()) {
    EXPECT_NE(t->Kind(), WindowKind::Dialog);
  }
  Release(); // in case the chooser outlived the test's expectations
}

// A chooser that cannot start is told like any other end, from the loop once Start has returned (the
// caller holds the prompt by then), and says which program it was.
TEST_F(ModalPrompt, AProgramThatCannotStartIsReportedFromTheLoopWithItsName) {
  const std::string unreadable = (folder / "not-a-program").string();
  std::ofstream(unreadable) << "neither a script nor a binary\n";
  std::filesystem::permissions(unreadable, std::filesystem::perms::owner_all);
  auto editor = MakeWindow(WindowKind::Editor);
  for (const std::string& program : {std::string("tarragon-no-such-chooser"), unreadable}) {
    std::optional<ModalProcessResult> result;
    const auto prompt = ModalProcess::Start(sys.Loop(), editor.get(), "Open", {program, "--file-selection"},
                                            [&result](const ModalProcessResult& r) { result = r; });
    EXPECT_FALSE(result) << program << ": not before Start returns";
    EXPECT_TRUE(sys.Loop().RunModal([&] { return result.has_value(); })) << program;
    ASSERT_TRUE(result) << program;
    EXPECT_FALSE(result->started) << program;
    EXPECT_FALSE(result->completed) << program;
    EXPECT_EQ(result->program, program);
    EXPECT_EQ(Reaching(*editor), kEverything) << program << ": the editor takes input";
  }
}

// A host may ignore SIGCHLD or reap every child in its handler; the user's answer still arrives.
TEST_F(ModalPrompt, TheAnswerArrivesInAHostThatReapsEveryChild) {
  const std::vector<ReapingHost> hosts = ReapingHosts();
  auto editor = MakeWindow(WindowKind::Editor);
  for (const auto& h : hosts) {
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGCHLD, &h.onChild, &before), 0);
    std::optional<std::string> path;
    const auto chooser = StartFilePrompt(
        sys.Loop(), editor.get(), FilePromptRequest{}, [&path](const std::string& p) { path = p; },
        [](const FilePromptRequest&) {
          return std::vector<std::string>{"sh", "-c", "echo /presets/Warm.trpreset"};
        });
    EXPECT_TRUE(sys.Loop().RunModal([&] { return path.has_value(); }));
    EXPECT_EQ(path.value_or("(none)"), "/presets/Warm.trpreset") << h.host;
    for (const auto& [program, expected] :
         {std::pair{"true", MessageAnswer::Yes}, {"false", MessageAnswer::No}}) {
      std::optional<MessageAnswer> answer;
      MessageRequest question;
      question.kind = MessageRequest::Kind::Question;
      const auto message = StartMessagePrompt(
          sys.Loop(), editor.get(), question, [&answer](MessageAnswer a) { answer = a; },
          [program = std::string(program)](const MessageRequest&) {
            return std::vector<std::string>{program};
          });
      EXPECT_TRUE(sys.Loop().RunModal([&] { return answer.has_value(); }));
      EXPECT_EQ(answer, expected) << h.host << ", the question's program: " << program;
    }
    sigaction(SIGCHLD, &before, nullptr);
  }
}

// Descriptors the host opened without O_CLOEXEC (audio devices, sockets, a pipe whose reader waits for its
// end) are not the chooser's: it would hold them open as long as it is on screen.
TEST_F(ModalPrompt, TheChooserHoldsNoneOfTheHostsDescriptors) {
  int leaked[2] = {-1, -1};
  ASSERT_EQ(pipe(leaked), 0); // without O_CLOEXEC, as a careless host opens them
  const int device = open("/dev/null", O_RDWR);
  ASSERT_GE(device, 0);
  const std::optional<ModalProcessResult> result = RunPrompt(
      nullptr, "Open",
      {"sh", "-c", "for fd in \"$@\"; do [ -e /proc/$$/fd/$fd ] && echo \"$fd open\"; done; echo checked",
       "sh", std::to_string(leaked[0]), std::to_string(leaked[1]), std::to_string(device)});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->output, "checked\n");
  for (const int fd : {leaked[0], leaked[1], device}) {
    close(fd);
  }
}

// A chooser may be a script that shows its dialog from a process of its own: cancelling the prompt ends
// that process too, instead of leaving the dialog on screen with no one to answer.
TEST_F(ModalPrompt, CancellingEndsWhatTheChooserStarted) {
  const std::string marker = (folder / "pid").string();
  const struct {
    const char* chooser;
    std::string script;
  } cases[] = {
      {"the dialog in the background, the script waiting",
       "sleep 30 & echo $! > \"$0.new\"; mv \"$0.new\" \"$0\"; wait"},
      {"the dialog in the foreground, deaf to the request to end",
       "sh -c 'trap \"\" TERM; echo $$ > \"$0.new\"; mv \"$0.new\" \"$0\"; sleep 30' \"$0\"; echo ended"},
  };
  auto editor = MakeWindow(WindowKind::Editor);
  for (const auto& c : cases) {
    std::filesystem::remove(marker);
    std::optional<ModalProcessResult> result;
    const auto prompt = ModalProcess::Start(sys.Loop(), editor.get(), "Open", {"sh", "-c", c.script, marker},
                                            [&result](const ModalProcessResult& r) { result = r; });
    ASSERT_TRUE(prompt);
    const TimerId look = sys.Loop().AddTimer(5ms, [] {}); // the loop looks for the marker this often
    EXPECT_TRUE(sys.Loop().RunModal([&] { return std::filesystem::exists(marker) || result; }));
    sys.Loop().RemoveTimer(look);
    const int dialog = ChooserPid();
    ASSERT_GT(dialog, 0) << c.chooser;
    ASSERT_TRUE(Runs(dialog)) << c.chooser;
    prompt->Cancel();
    EXPECT_FALSE(result) << c.chooser << ": the answer comes from the loop";
    EXPECT_TRUE(sys.Loop().RunModal([&] { return result.has_value(); })) << c.chooser;
    ASSERT_TRUE(result) << c.chooser;
    EXPECT_FALSE(result->completed) << c.chooser;
    EXPECT_FALSE(Runs(prompt->ProcessId())) << c.chooser << ": the chooser";
    EXPECT_TRUE(Ends(dialog)) << c.chooser << ": the process it started";
    if (Runs(dialog)) {
      kill(dialog, SIGKILL);
    }
  }
}

// Once a prompt has told its end, none of the processes it made is left behind, not even as a zombie
// waiting for a later prompt to reap it: a host's process list shows nothing of an answered chooser.
TEST_F(ModalPrompt, AnEndedPromptLeavesNoProcessBehind) {
  auto editor = MakeWindow(WindowKind::Editor);
  for (const bool cancelled : {false, true}) {
    const char* how = cancelled ? "cancelled" : "answered";
    std::filesystem::remove(folder / "pid");
    std::filesystem::remove(folder / "release");
    const std::set<int> before = ChildrenOfThisProcess();
    std::optional<ModalProcessResult> result;
    const auto prompt = ModalProcess::Start(sys.Loop(), editor.get(), "Open", WaitingChooser(),
                                            [&result](const ModalProcessResult& r) { result = r; });
    ASSERT_TRUE(prompt);
    const TimerId look = sys.Loop().AddTimer(5ms, [] {}); // the loop looks for the chooser's pid this often
    EXPECT_TRUE(sys.Loop().RunModal([&] { return ChooserPid() > 0 || result; })) << how;
    if (cancelled) {
      prompt->Cancel();
    } else {
      Release();
    }
    EXPECT_TRUE(sys.Loop().RunModal([&] { return result.has_value(); })) << how;
    // A few more turns of the loop, as a host idles after the answer.
    bool idled = false;
    const TimerId idle = sys.Loop().AddTimer(200ms, [&idled] { idled = true; });
    EXPECT_TRUE(sys.Loop().RunModal([&] { return idled; }));
    sys.Loop().RemoveTimer(idle);
    sys.Loop().RemoveTimer(look);
    ASSERT_TRUE(result) << how;
    EXPECT_EQ(result->completed, !cancelled) << how;
    std::set<int> left = ChildrenOfThisProcess();
    for (const int pid : before) {
      left.erase(pid);
    }
    EXPECT_TRUE(left.empty()) << how << ": " << left.size() << " process(es) of the prompt left, the first "
                              << (left.empty() ? 0 : *left.begin());
  }
}

// A program that the prompt started cannot answer anyone once the process that started it is gone (a host
// killed while the chooser was open): it ends with that process instead of staying on screen.
TEST_F(ModalPrompt, TheChooserEndsWhenTheProcessThatStartedItDies) {
  // Orphans come to this process, which can then see how the chooser ended.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  for (const bool fromPassingThread : {false, true}) {
    const char* startedBy =
        fromPassingThread ? "started by a thread that has ended" : "started by the UI thread";
    std::filesystem::remove(folder / "pid");
    const pid_t starter = fork();
    ASSERT_GE(starter, 0);
    if (starter == 0) {
      HeadlessSystem childSystem;
      WindowOptions options;
      auto editor = childSystem.CreateWindow(options);
      (void)editor->Realize();
      // Like WaitingChooser, but silent: writing to the pipe of a dead starter would end it by SIGPIPE.
      // Left alone, it notes that it reached its own end after about 3 s.
      const std::vector<std::string> silentChooser{
          "sh", "-c",
          "echo $$ > \"$0.new\"; mv \"$0.new\" \"$0\"; i=0; while [ "
          "$i -lt 300 ]; do sleep 0.01; i=$((i+1)); done; touch \"$0.own-end\"",
          (folder / "pid").string()};
      decltype(ModalProcess::Start(childSystem.Loop(), nullptr, {}, {}, {})) prompt;
      const auto start = [&] {
        prompt = ModalProcess::Start(childSystem.Loop(), editor.get(), "Open", silentChooser, {});
      };
      if (fromPassingThread) {
        std::thread(start).join();
      } else {
        start();
      }
      (void)childSystem.Loop().RunModal([] { return false; });
      _exit(0);
    }
    for (int i = 0; i < 500 && !std::filesystem::exists(folder / "pid"); ++i) {
      usleep(10'000);
    }
    const int chooser = ChooserPid();
    usleep(100'000);
    EXPECT_TRUE(chooser > 0 && Runs(chooser))
        << startedBy << ": the chooser stays open while its starter lives";
    kill(starter, SIGKILL);
    int status = 0;
    EXPECT_EQ(waitpid(starter, &status, 0), starter);
    ASSERT_GT(chooser, 0) << startedBy << ": the chooser ran";
    EXPECT_TRUE(Ends(chooser)) << startedBy;
    EXPECT_FALSE(std::filesystem::exists(folder / "pid.own-end"))
        << startedBy << ": ended with the starter, not by itself";
    // Whatever stood between the starter and the chooser came to this process: it is reaped here.
    for (int look = 0; look < 500 && waitpid(-1, &status, WNOHANG) >= 0; ++look) {
      usleep(10'000);
    }
  }
  prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// A host that reaps every child frees the id of any process the prompt made as soon as it ends; another
// process may then get that id. Whether the host then cancels the prompt or the loop takes the answer,
// nothing reaches that process, and the answer still arrives.
TEST_F(ModalPrompt, AProcessGivenTheIdOfAnEndedPromptHelperIsLeftAlone) {
  const std::vector<ReapingHost> hosts = ReapingHosts();
  auto editor = MakeWindow(WindowKind::Editor);
  for (const auto& h : hosts) {
    for (const bool cancelled : {true, false}) {
      const std::string label = std::string(h.host) + (cancelled ? ", cancelled" : ", answered");
      struct sigaction before {};
      ASSERT_EQ(sigaction(SIGCHLD, &h.onChild, &before), 0);
      const std::set<int> childrenBefore = ChildrenOfThisProcess();
      std::optional<ModalProcessResult> result;
      auto prompt = ModalProcess::Start(sys.Loop(), editor.get(), "Open", {"sh", "-c", "echo /chosen"},
                                        [&result](const ModalProcessResult& r) { result = r; });
      std::vector<int> helpers;
      for (const int child : ChildrenOfThisProcess()) {
        if (childrenBefore.count(child) == 0) {
          helpers.push_back(child);
        }
      }
      // The program answers at once. Without serving the loop: wait until every process the prompt made
      // has gone (a helper the host reaped) or has had no running child for a while (it stays).
      int quiet = 0;
      for (int look = 0; look < 300 && quiet < 20; ++look) {
        bool settled = true;
        for (const int helper : helpers) {
          settled = settled && (!Runs(helper) || !HasRunningChild(helper));
        }
        quiet = settled ? quiet + 1 : 0;
        usleep(10'000);
      }
      pid_t freed = 0;
      for (const int helper : helpers) {
        if (kill(helper, 0) != 0) {
          freed = helper;
        }
      }
      const pid_t neighbour = StartNeighbour(freed);
      ASSERT_GT(neighbour, 0) << label;
      if (cancelled) {
        prompt->Cancel();
      }
      EXPECT_TRUE(sys.Loop().RunModal([&] { return result.has_value(); })) << label;
      EXPECT_TRUE(Runs(neighbour)) << label << ": the process given the freed id " << freed;
      int status = 0;
      EXPECT_EQ(waitpid(neighbour, &status, WNOHANG), 0) << label << ": its status is still ours to take";
      ASSERT_TRUE(result) << label;
      if (!cancelled) {
        EXPECT_TRUE(result->completed) << label;
        EXPECT_EQ(result->exitStatus, 0) << label;
        EXPECT_EQ(result->output, "/chosen\n") << label;
      }
      kill(neighbour, SIGKILL);
      waitpid(neighbour, &status, 0);
      sigaction(SIGCHLD, &before, nullptr);
    }
  }
}

// A library of the host's may register fork handlers that cannot run in a copy of the host (one that
// waits for its own worker thread): starting a prompt runs none of them, and the prompt works.
TEST_F(ModalPrompt, StartingAPromptRunsNoneOfTheHostsForkHandlers) {
  const pid_t host = fork();
  ASSERT_GE(host, 0);
  if (host == 0) {
    static sem_t workerDone;
    static int prepared = 0;
    sem_init(&workerDone, 0, 0);
    pthread_atfork(
        +[] { ++prepared; }, nullptr, +[] { sem_wait(&workerDone); });
    HeadlessSystem hostSystem;
    WindowOptions options;
    auto editor = hostSystem.CreateWindow(options);
    (void)editor->Realize();
    std::optional<ModalProcessResult> result;
    auto prompt = ModalProcess::Start(hostSystem.Loop(), editor.get(), "Open", {"sh", "-c", "echo /chosen"},
                                      [&result](const ModalProcessResult& r) { result = r; });
    (void)hostSystem.Loop().RunModal([&] { return result.has_value(); });
    _exit(!result || result->output != "/chosen\n" ? 1 : prepared != 0 ? 2 : 0);
  }
  // A host stuck in Start never ends: it is given far longer than a prompt needs.
  const std::string ended = HowItEnded(host);
  ASSERT_NE(ended, "still running after 30 s") << "the host never got past starting the prompt";
  EXPECT_NE(ended, "exit 1") << "the answer arrived";
  EXPECT_NE(ended, "exit 2") << "no fork handler of the host ran";
  EXPECT_EQ(ended, "exit 0");
}

// Some hosts open an editor from a thread that ends afterwards: the prompt it started stays open and its
// answer arrives.
TEST_F(ModalPrompt, APromptStartedFromAThreadThatEndsStaysOpenAndAnswers) {
  auto editor = MakeWindow(WindowKind::Editor);
  std::optional<ModalProcessResult> result;
  decltype(ModalProcess::Start(sys.Loop(), nullptr, {}, {}, {})) prompt;
  std::thread starter([&] {
    prompt = ModalProcess::Start(sys.Loop(), editor.get(), "Open", WaitingChooser(),
                                 [&result](const ModalProcessResult& r) { result = r; });
  });
  starter.join();
  const TimerId look = sys.Loop().AddTimer(5ms, [] {});
  EXPECT_TRUE(sys.Loop().RunModal([&] { return std::filesystem::exists(folder / "pid") || result; }));
  usleep(100'000); // time for a prompt bound to the ended thread to be killed
  Release();
  sys.Loop().RemoveTimer(look);
  EXPECT_TRUE(sys.Loop().RunModal([&] { return result.has_value(); }));
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->completed);
  EXPECT_EQ(result->output, "/chosen\n");
}

// A host that keeps SIGPIPE at its default (most do) outlives a runner that is killed while its chooser is
// open (by a user, a task manager, the OOM killer), and hears the question cancelled: nobody said "No".
TEST_F(ModalPrompt, AHostOutlivesAKilledRunnerAndHearsTheQuestionCancelled) {
  for (const int signal : {SIGKILL, SIGTERM}) {
    const pid_t host = fork();
    ASSERT_GE(host, 0);
    if (host == 0) {
      std::signal(SIGPIPE, SIG_DFL);
      HeadlessSystem hostSystem;
      WindowOptions options;
      auto editor = hostSystem.CreateWindow(options);
      (void)editor->Realize();
      MessageRequest question;
      question.kind = MessageRequest::Kind::Question;
      std::optional<MessageAnswer> answer;
      const auto prompt = StartMessagePrompt(
          hostSystem.Loop(), editor.get(), question, [&answer](MessageAnswer a) { answer = a; },
          [](const MessageRequest&) {
            return std::vector<std::string>{"sleep", "30"};
          });
      // The runner is the parent of the question's program.
      prompt->OnProcessId([signal](int pid) { kill(ParentOf(pid), signal); });
      (void)hostSystem.Loop().RunModal([&] { return answer.has_value() || TimeIsUp(hostSystem.Loop()); });
      _exit(!answer ? 1 : *answer == MessageAnswer::Cancelled ? 0 : 10 + static_cast<int>(*answer));
    }
    EXPECT_EQ(HowItEnded(host), "exit 0")
        << sigabbrev_np(signal) << " to the runner (exit 1: no answer, 10 + n: MessageAnswer n)";
  }
}

// Started from a terminal with `stty tostop`, a chooser that writes a warning line to its standard error
// (the host's terminal), as GTK programs do, is not stopped by the terminal's job control: it answers.
TEST_F(ModalPrompt, AChooserThatWritesToATerminalWithTostopStillAnswers) {
  int terminal = -1;
  const pid_t host = forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(host, 0);
  if (host == 0) {
    termios settings{};
    tcgetattr(STDIN_FILENO, &settings);
    settings.c_lflag |= TOSTOP;
    tcsetattr(STDIN_FILENO, TCSANOW, &settings);
    HeadlessSystem hostSystem;
    WindowOptions options;
    auto editor = hostSystem.CreateWindow(options);
    (void)editor->Realize();
    std::optional<std::string> path;
    const auto chooser = StartFilePrompt(
        hostSystem.Loop(), editor.get(), FilePromptRequest{}, [&path](const std::string& p) { path = p; },
        [](const FilePromptRequest&) {
          return std::vector<std::string>{"sh", "-c",
                                          "echo 'Gtk-WARNING: no parent window' >&2; echo /chosen"};
        });
    (void)hostSystem.Loop().RunModal([&] { return path.has_value() || TimeIsUp(hostSystem.Loop()); });
    _exit(!path ? 1 : *path == "/chosen" ? 0 : 2);
  }
  // The terminal's other side is read as long as the host runs, as a terminal does.
  std::string shown;
  for (int look = 0; look < 3000; ++look) {
    pollfd readable{terminal, POLLIN, 0};
    char buffer[256];
    if (poll(&readable, 1, 10) > 0) {
      const ssize_t n = read(terminal, buffer, sizeof buffer);
      if (n <= 0) {
        break;
      }
      shown.append(buffer, static_cast<std::size_t>(n));
    }
  }
  EXPECT_EQ(HowItEnded(host), "exit 0") << "exit 1: no answer; the terminal showed: " << shown;
  EXPECT_NE(shown.find("Gtk-WARNING"), std::string::npos) << "the warning reached the terminal: " << shown;
  close(terminal);
}

// However a prompt goes while its program runs (its owner window closes, the prompt is destroyed, or the
// owner window and its loop go together, as a host's editor view takes both down), its runner is reaped
// within the grace time of the program's end, though no later prompt comes and no loop turns: no zombie
// stays behind for the host's life.
TEST_F(ModalPrompt, APromptThatGoesFirstLeavesNoZombieBehind) {
  enum class Goes { OwnerWindow, Prompt, OwnerWindowAndLoop };
  const struct {
    Goes goes;
    const char* what;
  } cases[] = {{Goes::OwnerWindow, "the owner window closes"},
               {Goes::Prompt, "the prompt is destroyed"},
               {Goes::OwnerWindowAndLoop, "the owner window and its loop go"}};
  for (const auto& c : cases) {
    std::filesystem::remove(folder / "pid");
    auto system = std::make_unique<HeadlessSystem>();
    WindowOptions options;
    auto editor = system->CreateWindow(options);
    ASSERT_TRUE(editor->Realize());
    const std::set<int> before = ChildrenOfThisProcess();
    auto prompt = ModalProcess::Start(system->Loop(), editor.get(), "Open", WaitingChooser(),
                                      [](const ModalProcessResult&) {});
    const TimerId look = system->Loop().AddTimer(5ms, [] {});
    EXPECT_TRUE(system->Loop().RunModal([&] { return ChooserPid() > 0 || prompt->Finished(); })) << c.what;
    system->Loop().RemoveTimer(look);
    ASSERT_GT(ChooserPid(), 0) << c.what;
    std::set<int> made = ChildrenOfThisProcess();
    for (const int pid : before) {
      made.erase(pid);
    }
    ASSERT_FALSE(made.empty()) << c.what;
    switch (c.goes) {
    case Goes::OwnerWindow:
      editor.reset();
      break;
    case Goes::Prompt:
      prompt.reset();
      break;
    case Goes::OwnerWindowAndLoop:
      editor.reset();
      system.reset();
      break;
    }
    const auto leftBehind = [&made] {
      std::vector<int> left;
      for (const int pid : made) {
        if (std::filesystem::exists("/proc/" + std::to_string(pid))) {
          left.push_back(pid);
        }
      }
      return left;
    };
    const auto deadline =
        std::chrono::steady_clock::now() + 2 * std::chrono::milliseconds(prompt_runner::kEndGraceMs);
    while (!leftBehind().empty() && std::chrono::steady_clock::now() < deadline) {
      usleep(10'000);
    }
    EXPECT_EQ(leftBehind(), std::vector<int>{}) << c.what << ": processes of the prompt still there";
    prompt.reset();
  }
}

// A chooser that cannot start says why: "missing" only when it is not found; otherwise the system's
// error (a file that is no program, a host with no descriptor left).
TEST_F(ModalPrompt, AProgramThatCannotStartSaysWhetherItIsMissingOrWhatFailed) {
  const std::string notAProgram = (folder / "not-a-program").string();
  std::ofstream(notAProgram) << "neither a script nor a binary\n";
  std::filesystem::permissions(notAProgram, std::filesystem::perms::owner_all);
  auto editor = MakeWindow(WindowKind::Editor);
  const struct {
    const char* what;
    std::string program;
    bool noDescriptorLeft;
    int error;
  } cases[] = {{"a program not found", "tarragon-no-such-chooser", false, 0},
               {"a file that is no program", notAProgram, false, ENOEXEC},
               {"no descriptor left", "sh", true, EMFILE}};
  for (const auto& c : cases) {
    std::optional<ModalProcessResult> result;
    decltype(ModalProcess::Start(sys.Loop(), nullptr, {}, {}, {})) prompt;
    {
      // Every descriptor the limit allows is taken while the prompt starts.
      rlimit limit{};
      ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
      std::vector<int> taken;
      if (c.noDescriptorLeft) {
        rlimit lowered = limit;
        lowered.rlim_cur = 0;
        for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
          lowered.rlim_cur = std::max<rlim_t>(lowered.rlim_cur, std::stoul(fd.path().filename()) + 1);
        }
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
        for (int fd = open("/dev/null", O_RDONLY); fd >= 0; fd = open("/dev/null", O_RDONLY)) {
          taken.push_back(fd);
        }
      }
      prompt = ModalProcess::Start(sys.Loop(), editor.get(), "Open", {c.program, "--file-selection"},
                                   [&result](const ModalProcessResult& r) { result = r; });
      for (const int fd : taken) {
        close(fd);
      }
      setrlimit(RLIMIT_NOFILE, &limit);
    }
    EXPECT_TRUE(sys.Loop().RunModal([&] { return result.has_value(); })) << c.what;
    ASSERT_TRUE(result) << c.what;
    EXPECT_FALSE(result->started) << c.what;
    EXPECT_EQ(result->program, c.program) << c.what;
    EXPECT_EQ(result->startError, c.error) << c.what << ": " << std::strerror(result->startError);
  }
}

} // namespace
