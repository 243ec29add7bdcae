/*
 * Runs whole scripts through Runner with the fake port and input and checks the lines of
 * results.jsonl: an info line first, one record per step with t, i, line, ok, ms and detail, then
 * a single done line with the pass, fail and skip counts. The cases cover the start delay, nested
 * ticks, responsiveness gaps, modal dialogs that outlive the step timeout, quit, destruction
 * mid-run, hostile script bytes and results paths that cannot be written. RunFixture advances a
 * fake clock by a fixed tick per Tick call, and Tick(true) stands for a tick nested inside
 * another. The last test covers WriteWithoutBlocking, which echoes lines to a pipe.
 */
#include "runner_fakes.h"
#include "uidriver/stdout_echo.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace mwui {
namespace {

using fakes::RunFixture;

// Every run starts with this line; trigger reads file instead when the third ScriptPaths field is
// true, as in the start delay test.
constexpr const char* kInfoLine =
    R"({"info":{"stage":"driver-started","platform":"linux","trigger":"env","delivery":"fake"}})";

struct LifecycleCase {
  const char* name;
  const char* script; // null: no script file
  std::vector<std::string> lines;
};

TEST(Runner, LinesOfWholeRuns) {
  // Steps count from 1 in both i and line. A parse failure is written as step parse with i 0, the
  // line of the bad step (7 here, after the blank lines) and no ms, and no step runs. A leading
  // byte order mark is dropped. A skip writes ok null and counts under skipped.
  const std::vector<LifecycleCase> cases{
      {"empty", "", {kInfoLine, R"({"t":0.03,"done":true,"passed":0,"failed":0,"skipped":0})"}},
      {"bom only",
       "\xEF\xBB\xBF",
       {kInfoLine, R"({"t":0.03,"done":true,"passed":0,"failed":0,"skipped":0})"}},
      {"one mark",
       "\xEF\xBB\xBFmark start\n",
       {kInfoLine, R"({"t":0.03,"i":1,"line":1,"step":"mark start","ok":true,"ms":0})",
        R"({"t":0.05,"done":true,"passed":1,"failed":0,"skipped":0})"}},
      {"parse failure",
       "mark a\n\n\n\n\n\nclick nowhere\n",
       {kInfoLine,
        R"({"t":0.02,"i":0,"line":7,"step":"parse","ok":false,"detail":"click: bad selector 'nowhere'"})",
        R"({"t":0.02,"done":true,"passed":0,"failed":1,"skipped":0})"}},
      {"skip with empty detail and a failure",
       "open flavor-twin\nexpect-param CUTOFF == 1\n",
       {kInfoLine,
        R"({"t":0.03,"i":1,"line":1,"step":"open flavor-twin","ok":null,"ms":0,"detail":"skip: unsupported surface 'flavor-twin' on linux"})",
        R"({"t":0.05,"i":2,"line":2,"step":"expect-param CUTOFF == 1","ok":false,"ms":0,"detail":"CUTOFF=0.5000"})",
        R"({"t":0.06,"done":true,"passed":0,"failed":1,"skipped":1})"}},
  };
  for (const LifecycleCase& c : cases) {
    RunFixture run(c.script);
    // The fake's answer "unsupported" becomes a skip detail naming the surface and the platform.
    run.port.surfaceAnswers["flavor-twin"] = "unsupported";
    run.RunToEnd();
    EXPECT_EQ(run.Lines(), c.lines) << c.name;
  }
}

TEST(Runner, MissingScriptAndNonRegularScriptFailToLoad) {
  // A missing path and a directory in its place must give the same load failure.
  for (const bool directory : {false, true}) {
    RunFixture run("");
    std::filesystem::remove(run.dir / "s.mwui");
    if (directory) {
      std::filesystem::create_directory(run.dir / "s.mwui");
    }
    run.RunToEnd();
    const auto lines = run.Lines();
    ASSERT_EQ(lines.size(), 3u);
    const auto failure = nlohmann::json::parse(lines[1]);
    EXPECT_EQ(failure["i"], 0);
    EXPECT_EQ(failure["line"], 0);
    EXPECT_EQ(failure["step"], "load " + (run.dir / "s.mwui").string());
    EXPECT_EQ(failure["detail"], "cannot read script");
    EXPECT_EQ(nlohmann::json::parse(lines[2])["failed"], 1);
    // The port is never told of a load that did not happen.
    EXPECT_EQ(run.port.loadedCalls, 0);
  }
}

TEST(Runner, WaitsForTheStartDelayAndStepsAtMostOncePerOuterTick) {
  RunFixture run("wait 0\nmark a\n");
  RunnerSettings settings;
  settings.echo = false;
  // Built directly so the default start delay applies, writing to o2 with the third ScriptPaths
  // field true.
  run.runner = std::make_unique<Runner>(
      &run.port, &run.input, ScriptPaths{(run.dir / "s.mwui").string(), (run.dir / "o2").string(), true},
      settings, 0);
  // Placed so that the 1.5 s delay ends between the next two ticks.
  run.now = 1'499'999'999 - RunFixture::kTickNs;
  run.Tick();
  EXPECT_EQ(run.port.loadedCalls, 0) << "no load before 1.5 s";
  run.Tick();
  EXPECT_EQ(run.port.loadedCalls, 1);
  // The load tick starts nothing; wait 0 starts on the next one and completes on the one after.
  run.Tick();
  run.Tick(true);
  run.Tick(true);
  EXPECT_EQ(run.Lines().size(), 1u) << "a nested tick never completes or starts a step";
  run.Tick();
  run.RunToEnd();
  std::ifstream in(run.dir / "o2" / "results.jsonl");
  std::string info;
  std::getline(in, info);
  EXPECT_NE(info.find("\"trigger\":\"file\""), std::string::npos);
  std::vector<std::string> rest;
  for (std::string line; std::getline(in, line);) {
    rest.push_back(line);
  }
  ASSERT_EQ(rest.size(), 3u);
  // wait 0 starts at the tick after the load and is recorded three ticks later, the two nested
  // ones included, so 48 ms.
  EXPECT_NE(rest[0].find("\"step\":\"wait 0\",\"ok\":true,\"ms\":48"), std::string::npos) << rest[0];
  EXPECT_NE(rest[1].find("\"step\":\"mark a\""), std::string::npos);
}

TEST(Runner, ResponsivenessMeasuresFromTheLoadAndRestartsEachTime) {
  RunFixture run("expect-responsive 20\nwait 0.1\nexpect-responsive 20\nexpect-responsive 1000\n");
  // Five seconds before the load add no gap, since the measurement starts at the load.
  run.now += 5'000'000'000; // the time before the load does not count
  run.Tick();
  run.Tick();
  run.Tick();
  // The stall falls in the wait, so only the second expect-responsive sees the 56 ms gap (16 +
  // 40); the third restarts the measurement and sees 16 ms again.
  run.now += 40'000'000; // one stalled tick of 56 ms during the wait
  run.RunToEnd();
  const auto lines = run.Lines();
  // Info, four step records and done.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(nlohmann::json::parse(lines[1])["detail"], "max gap 16 ms");
  EXPECT_EQ(nlohmann::json::parse(lines[3])["detail"], "main thread stalled 56 ms (limit 20)");
  EXPECT_EQ(nlohmann::json::parse(lines[4])["detail"], "max gap 16 ms");
}

TEST(Runner, ModalOutlivingTheStepTimeoutIsCancelledOnceAndFailsThePass) {
  // The second argument is the step timeout in seconds.
  RunFixture run("click knob:CUTOFF\nmark after\n", 0.1);
  run.port.controls = {{"CUTOFF", "", {0, 0, 10, 10}}};
  // The press enters a modal loop that keeps ticking nested for 300 ms.
  run.input.hookPrefix = "down";
  // Twenty nested ticks run inside the press, as a modal loop would, so the click cannot finish
  // before its timeout.
  run.input.hook = [&] {
    for (int i = 0; i < 20; ++i) {
      run.Tick(true);
    }
  };
  run.RunToEnd();
  EXPECT_EQ(run.input.cancelModalsCalls, 1);
  const auto lines = run.Lines();
  ASSERT_EQ(lines.size(), 4u);
  const auto click = nlohmann::json::parse(lines[1]);
  EXPECT_EQ(click["ok"], false);
  EXPECT_EQ(click["detail"], "a modal dialog stayed open; cancelled after the step timeout");
  // The run goes on after the cancelled modal.
  EXPECT_EQ(nlohmann::json::parse(lines[2])["ok"], true);
}

// A prompt started by a click answers later, from the loop: the click runs on while the prompt is open,
// until it closes (a pass) or outlives the step timeout (cancelled once, a failure), and the run goes on.
TEST(Runner, AStepThatOpensAPromptRunsUntilThePromptClosesOrIsCancelledAtTheTimeout) {
  // Ticks are driven by hand here so the test can close the prompt after a set number of open
  // ticks.
  const struct {
    const char* label;
    int closesAfterTicks; // -1: never by itself
    bool refusesToClose;
    bool passes;
    int cancels;
    int minMs;
  } cases[] = {
      {"closed after 20 ticks", 20, false, true, 0, 320},
      {"never closed", -1, false, false, 1, 1000},
      {"stays open although cancelled", -1, true, false, 1, 1000},
  };
  for (const auto& c : cases) {
    RunFixture run("click knob:CUTOFF\nmark after\n", 1.0);
    run.port.controls = {{"CUTOFF", "", {0, 0, 10, 10}}};
    run.input.hookPrefix = "up";
    // The release opens the prompt; the click does not end while modalOpen stays true.
    run.input.hook = [&] { run.input.modalOpen = true; };
    // With this set, cancelling leaves the prompt open, yet the step still fails after one cancel
    // and the run goes on.
    run.input.modalRefusesToClose = c.refusesToClose;
    int openTicks = 0;
    for (int i = 0; i < 2000 && !run.runner->Finished(); ++i) {
      run.Tick();
      // 20 open ticks of 16 ms give the 320 ms minimum of the passing case.
      if (run.input.modalOpen && ++openTicks == c.closesAfterTicks) {
        run.input.modalOpen = false;
      }
    }
    EXPECT_EQ(run.input.cancelModalsCalls, c.cancels) << c.label;
    const auto lines = run.Lines();
    ASSERT_EQ(lines.size(), 4u) << c.label;
    const auto click = nlohmann::json::parse(lines[1]);
    EXPECT_EQ(click["ok"], c.passes) << c.label << ": " << lines[1];
    if (!c.passes) {
      EXPECT_EQ(click["detail"], "a modal dialog stayed open; cancelled after the step timeout") << c.label;
    }
    EXPECT_GE(click["ms"].get<int>(), c.minMs) << c.label;
    EXPECT_EQ(nlohmann::json::parse(lines[2])["ok"], true) << c.label << ": the run goes on";
  }
}

TEST(Runner, PointerMissStopsTheRunAndDoneIsWrittenOnce) {
  // A selector with no match ends the run, so mark never does not run.
  RunFixture run("mark a\nclick knob:NOPE\nmark never\n");
  run.RunToEnd();
  // Extra ticks after the end must not add a second done line.
  for (int i = 0; i < 5; ++i) {
    run.Tick();
  }
  const auto lines = run.Lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(nlohmann::json::parse(lines[2])["detail"], "no-match knob:NOPE; visible: A, B");
  // The detail lists the fake's visible controls, A and B.
  EXPECT_EQ(lines[3].substr(lines[3].find("\"done\"")), R"("done":true,"passed":1,"failed":1,"skipped":0})");
}

TEST(Runner, QuitFinishesThenClosesTheHostWindowOrSkipsInThePlugIn) {
  for (const bool canQuit : {true, false}) {
    RunFixture run("quit\n");
    run.port.canQuit = canQuit;
    run.RunToEnd();
    const auto lines = run.Lines();
    ASSERT_EQ(lines.size(), 3u);
    // Without quit support the step is a skip (null) and nothing is sent to the host.
    EXPECT_EQ(nlohmann::json::parse(lines[1])["ok"], canQuit ? nlohmann::json(true) : nlohmann::json());
    EXPECT_EQ(run.input.events,
              canQuit ? std::vector<std::string>{"close-host"} : std::vector<std::string>{});
  }
}

TEST(Runner, DestroyedBeforeTheEndLeavesNoDoneLine) {
  // wait 10 is still running when the runner is destroyed.
  RunFixture run("wait 10\n");
  run.Tick();
  run.Tick();
  run.runner.reset();
  EXPECT_EQ(run.Lines(), std::vector<std::string>{kInfoLine});
}

TEST(Runner, ResultsStayValidJsonWhateverBytesTheScriptHolds) {
  // Every byte from 1 to 255 except newline and the quote, inside quotes; byte 0 is left out.
  std::string hostile = "mark \"";
  for (int i = 1; i < 256; ++i) {
    if (i != '\n' && i != '"') {
      hostile += static_cast<char>(i);
    }
  }
  // The second line mixes an invalid lead byte, a valid four-byte sequence and an escaped quote.
  hostile += "\"\nmark \xC3\x28\xF0\x9F\x98\x80\\\"x\"\n";
  RunFixture run(hostile);
  run.RunToEnd();
  const auto lines = run.Lines();
  ASSERT_EQ(lines.size(), 4u);
  for (const std::string& line : lines) {
    EXPECT_TRUE(nlohmann::json::accept(line)) << line;
  }
  // The invalid byte comes out as the replacement character (EF BF BD) and the rest of the raw
  // step is kept as written, backslash included.
  EXPECT_EQ(nlohmann::json::parse(lines[2])["step"], "mark \xEF\xBF\xBD(\xF0\x9F\x98\x80\\\"x\"");
}

// A FIFO under the results file's name neither holds the driver's start until someone reads it nor
// receives the lines: the run goes on without a file.
TEST(Runner, AResultsFifoIsNeitherWaitedOnNorWrittenTo) {
  // Runs once with no reader on the FIFO and once with a non-blocking reader open.
  for (const bool withReader : {false, true}) {
    const TempFolder folder("mwui-results-fifo");
    const std::filesystem::path dir = folder.Root();
    std::filesystem::create_directories(dir / "out");
    std::ofstream(dir / "s.mwui") << "mark a\n";
    const std::string fifo = (dir / "out" / "results.jsonl").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = withReader ? open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;

    fakes::FakePort port;
    fakes::FakeInput input;
    RunnerSettings settings;
    settings.startDelaySec = 0.0;
    settings.echo = false;
    std::unique_ptr<Runner> runner;
    std::atomic<bool> constructed{false};
    // The constructor runs on its own thread, so a blocking open on the FIFO shows up as a timeout
    // instead of a hung test.
    std::thread starting([&] {
      runner = std::make_unique<Runner>(
          &port, &input, ScriptPaths{(dir / "s.mwui").string(), (dir / "out").string(), false}, settings, 0);
      constructed.store(true);
    });
    // Waits up to five seconds in 10 ms sleeps.
    for (int i = 0; i < 500 && !constructed.load(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const bool inTime = constructed.load();
    // A stuck open is released by a reader, which stays until the runner is gone, so the test can end.
    const int release = inTime ? -1 : open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    starting.join();
    EXPECT_TRUE(inTime) << "reader: " << withReader;
    // Two seconds of 16 ms ticks are ample for the one mark step.
    for (Instant now = 0; !runner->Finished() && now < 2'000'000'000; now += 16'000'000) {
      runner->OnTick(now, false);
    }
    EXPECT_TRUE(runner->Finished()) << "reader: " << withReader;
    if (reader >= 0) {
      char buffer[64];
      // read gives 0 or -1 when nothing was written to the FIFO.
      EXPECT_LE(read(reader, buffer, sizeof buffer), 0) << "lines reached the FIFO";
      close(reader);
    }
    runner.reset();
    if (release >= 0) {
      close(release);
    }
    std::filesystem::remove_all(dir);
  }
}

// Results that cannot be written are said on standard error with the path and the reason, for a user or
// a CI job that would otherwise wait for a file that never comes. Each obstacle holds for root too.
TEST(Runner, ResultsThatCannotBeWrittenAreReportedOnStandardError) {
  struct Case {
    const char* name;
    std::function<std::filesystem::path(const std::filesystem::path&)> prepare; // gives the results folder
    const char* reason;                                                         // empty: nothing is said
  };
  const std::vector<Case> cases{
      {"a usable folder", [](const std::filesystem::path& d) { return d / "out"; }, ""},
      {"the folder is a regular file",
       [](const std::filesystem::path& d) {
         std::ofstream(d / "file") << "x";
         return d / "file";
       },
       "cannot create the folder"},
      {"the folder lies under a regular file",
       [](const std::filesystem::path& d) {
         std::ofstream(d / "file") << "x";
         return d / "file" / "out";
       },
       "cannot create the folder"},
      {"the results file is a folder",
       [](const std::filesystem::path& d) {
         std::filesystem::create_directories(d / "out" / "results.jsonl");
         return d / "out";
       },
       "not a regular file"},
      {"the results file is a FIFO",
       [](const std::filesystem::path& d) {
         std::filesystem::create_directories(d / "out");
         EXPECT_EQ(mkfifo((d / "out" / "results.jsonl").c_str(), 0600), 0);
         return d / "out";
       },
       "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempFolder folder("mwui-results-unwritable");
    const std::filesystem::path out = c.prepare(folder.Root());
    std::ofstream(folder.Path("s.mwui")) << "mark a\n";
    fakes::FakePort port;
    fakes::FakeInput input;
    RunnerSettings settings;
    settings.echo = false;
    // The runner is built and destroyed inside the capture, so anything it says at construction or
    // at its end is caught.
    testing::internal::CaptureStderr();
    { Runner runner(&port, &input, ScriptPaths{folder.Path("s.mwui"), out.string(), false}, settings, 0); }
    const std::string said = testing::internal::GetCapturedStderr();
    if (std::string(c.reason).empty()) {
      EXPECT_EQ(said, "");
      continue;
    }
    // The message names the full results path.
    EXPECT_NE(said.find("cannot write the results to '" + (out / "results.jsonl").string() + "'"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find(c.reason), std::string::npos) << said;
  }
}

TEST(StdoutEcho, ClosedOrFullPipesNeitherKillNorBlock) {
  int closedPipe[2];
  ASSERT_EQ(pipe(closedPipe), 0);
  // With the read end closed a write gets EPIPE; the call must return false and the process must
  // survive SIGPIPE.
  close(closedPipe[0]);
  EXPECT_FALSE(WriteWithoutBlocking(closedPipe[1], "MWUI {}\n")) << "EPIPE, and SIGPIPE did not end us";
  close(closedPipe[1]);

  int fullPipe[2];
  ASSERT_EQ(pipe(fullPipe), 0);
  // Shrinks the pipe buffer with a Linux fcntl so 200 lines of 1000 bytes are sure to fill it.
  fcntl(fullPipe[1], F_SETPIPE_SZ, 4096);
  const std::string line(1000, 'x');
  bool dropped = false;
  for (int i = 0; i < 200 && !dropped; ++i) {
    dropped = !WriteWithoutBlocking(fullPipe[1], line);
  }
  EXPECT_TRUE(dropped) << "a full pipe drops the line instead of blocking";
  char buffer[8192];
  // Earlier lines did reach the pipe before it filled.
  EXPECT_GT(read(fullPipe[0], buffer, sizeof buffer), 0);
  close(fullPipe[0]);
  close(fullPipe[1]);

  // An invalid descriptor fails without writing.
  EXPECT_FALSE(WriteWithoutBlocking(-1, "x"));
}

} // namespace
} // namespace mwui
