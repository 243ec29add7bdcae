/*
 * Drives the runner through single steps against the fakes and checks the input events each step
 * injects, the record it writes and the ms it reports. Each case builds a RunFixture from a short
 * script and fills the fake port with controls, entry state or log counts. It can also set an
 * input hook that fires on one kind of injected event, then runs to the end and reads the step
 * records with StepLines. Timings move in whole 16 ms fixture ticks, so 64 ms is four ticks, and
 * longer values mark a wait that ran to its deadline.
 */
#include "runner_fakes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace mwui {
namespace {

using fakes::RunFixture;
using fakes::StepLines;
using nlohmann::json;

// Read as left, top, right, bottom: every pointer step aims at its centre, 20,30, which is where
// each expected event sequence starts.
const Rect kCutoffRect{10, 20, 30, 40};

struct InputCase {
  std::string script;
  std::vector<std::string> events;
  // Elapsed ms the step reports, including the settle time after its input.
  int ms;
};

TEST(RunnerSteps, PointerAndKeyStepsInjectTheirSequences) {
  // Drag subtracts dy from y: dx 10, dy -5 in one step goes from 20,30 to 30,35, and 4,4 in two
  // steps adds 2 to x and takes 2 from y each time. The x1/x2 suffix is the click count, so the
  // double click's second pair carries x2.
  const std::vector<InputCase> cases{
      {"click knob:CUTOFF", {"hover 20,30", "down 0 20,30 x1", "up 0 20,30 x1"}, 64},
      {"rclick knob:CUTOFF", {"hover 20,30", "down 1 20,30 x1", "up 1 20,30 x1"}, 64},
      // The second click follows at the first tick 60 ms on, then the settle time.
      {"dblclick knob:CUTOFF",
       {"hover 20,30", "down 0 20,30 x1", "up 0 20,30 x1", "down 0 20,30 x2", "up 0 20,30 x2"},
       128},
      {"drag knob:CUTOFF 10 -5 steps=1",
       {"hover 20,30", "down 0 20,30 x1", "move 0 30,35", "up 0 30,35 x1"},
       64},
      {"drag knob:CUTOFF 4 4 steps=2",
       {"hover 20,30", "down 0 20,30 x1", "move 0 22,28", "move 0 24,26", "up 0 24,26 x1"},
       64},
      {"wheel knob:CUTOFF -0.5", {"hover 20,30", "wheel 20,30 -0.5"}, 64},
      {"key ctrl+A", {"key ctrl+a"}, 64},
  };
  for (const InputCase& c : cases) {
    // The trailing newline ends the script's only line.
    RunFixture run(c.script + "\n");
    // knob:CUTOFF matches this entry by its first field; the second field, empty here, is what id:
    // selectors match.
    run.port.controls = {{"CUTOFF", "", kCutoffRect}};
    run.RunToEnd();
    EXPECT_EQ(run.input.events, c.events) << c.script;
    const auto steps = StepLines(run);
    // StepLines leaves out the info and done lines, so one record stands for the single step.
    ASSERT_EQ(steps.size(), 1u) << c.script;
    EXPECT_EQ(steps[0]["ok"], true) << c.script;
    EXPECT_EQ(steps[0]["ms"], c.ms) << c.script;
  }
}

TEST(RunnerSteps, IdleDragCallsThePortBetweenMoves) {
  // Three moves with idle=1 give four port idle calls, one more than the moves.
  RunFixture run("drag id:x 0 1 steps=3 idle=1\n");
  run.port.controls = {{"", "x", kCutoffRect}};
  run.RunToEnd();
  EXPECT_EQ(run.port.idleCalls, 4);
}

struct SettleCase {
  std::string script;
  // Whether the fake port reports an open text entry when the step starts.
  bool entryOpen;
  bool hookResolves; // the hook ends the gesture or closes the entry
  int ms;
};

TEST(RunnerSteps, SettleWaitsForItsConditionOrTheDeadline) {
  // A wheel waits for the gesture its hook began to end; return and escape wait for an open entry
  // to close, so they run to the deadline (1056 ms) when the hook leaves things open. A plain key,
  // or return with no entry open, settles in the usual 64 ms.
  const std::vector<SettleCase> cases{
      {"wheel knob:CUTOFF 1", false, true, 64},
      {"wheel knob:CUTOFF 1", false, false, 1056},
      {"key return", true, true, 64},
      {"key escape", true, false, 1056},
      {"key a", true, false, 64},
      {"key return", false, false, 64},
  };
  for (const SettleCase& c : cases) {
    RunFixture run(c.script + "\n");
    run.port.controls = {{"CUTOFF", "", kCutoffRect}};
    run.port.entryOpen = c.entryOpen;
    // The scripts start with either "key" or "wheel", so the first three letters pick which
    // injected event fires the hook.
    run.input.hookPrefix = c.script.substr(0, 3) == "key" ? "key" : "wheel";
    run.input.hook = [&run, resolves = c.hookResolves] {
      // Every hook opens a gesture; only a resolving hook also closes it and the entry, which is
      // what lets the settle end early.
      run.port.log.CountBegin(1);
      if (resolves) {
        run.port.log.CountEnd();
        run.port.entryOpen = false;
      }
    };
    run.RunToEnd();
    const auto steps = StepLines(run);
    ASSERT_EQ(steps.size(), 1u) << c.script;
    EXPECT_EQ(steps[0]["ok"], true) << c.script;
    EXPECT_EQ(steps[0]["ms"], c.ms) << c.script << " entry " << c.entryOpen << " resolves " << c.hookResolves;
  }
}

struct ResultCase {
  std::string script;
  json ok;
  std::string detail;
};

// Runs each script (the last step is the one checked) against a port holding CUTOFF 0.5 and PEAK 0.25,
// the control CUTOFF, and an input whose press moves CUTOFF to 0.625 inside a complete gesture.
void ExpectLastResults(const std::vector<ResultCase>& cases, const std::function<void(RunFixture&)>& setUp) {
  for (const ResultCase& c : cases) {
    RunFixture run(c.script + "\n");
    run.port.controls = {{"CUTOFF", "", kCutoffRect}};
    run.input.hookPrefix = "down";
    // The hook fires on the press, so only steps that inject a down event change CUTOFF or the
    // log; key x leaves every count at zero.
    run.input.hook = [&run] {
      run.port.log.CountBegin(0);
      run.port.paramValues[0] = 0.625;
      run.port.log.CountSend(0, 0.625);
      run.port.log.CountEnd();
    };
    // setUp runs after the defaults above, so it can override any of them.
    setUp(run);
    run.RunToEnd();
    const auto steps = StepLines(run);
    ASSERT_FALSE(steps.empty()) << c.script;
    EXPECT_EQ(steps.back()["ok"], c.ok) << c.script;
    EXPECT_EQ(steps.back().value("detail", ""), c.detail) << c.script;
  }
}

TEST(RunnerSteps, ParameterAndGestureExpectations) {
  // == and != allow a difference of 0.0001: |0.5 - 0.5001| passes ==, |0.5 - 0.50011| does not.
  // Values print with four decimals and names match case-sensitively. changed and unchanged need
  // an earlier snapshot, whose own detail counts the port's two params, and expect-gesture needs
  // an earlier input step.
  ExpectLastResults(
      {
          {"expect-param CUTOFF == 0.5001", true, "CUTOFF=0.5000"},
          {"expect-param CUTOFF == 0.50011", false, "CUTOFF=0.5000"},
          {"expect-param CUTOFF != 0.5001", false, "CUTOFF=0.5000"},
          {"expect-param CUTOFF != 0.50011", true, "CUTOFF=0.5000"},
          {"expect-param CUTOFF < 0.50011", true, "CUTOFF=0.5000"},
          {"expect-param CUTOFF < 0.5", false, "CUTOFF=0.5000"},
          {"expect-param CUTOFF > 0.49989", true, "CUTOFF=0.5000"},
          {"expect-param CUTOFF > 0.5", false, "CUTOFF=0.5000"},
          {"expect-param cutoff == 0.5", false, "unknown param 'cutoff'"},
          {"expect-param CUTOFF changed", false, "no snapshot"},
          {"snapshot\nclick knob:CUTOFF\nexpect-param CUTOFF changed", true, "CUTOFF 0.5000 -> 0.6250"},
          {"snapshot\nclick knob:CUTOFF\nexpect-param PEAK unchanged", true, "PEAK 0.2500 -> 0.2500"},
          {"snapshot", true, "2 params"},
          {"expect-gesture", false, "no previous input step"},
          {"click knob:CUTOFF\nexpect-gesture", true, "begins=1 ends=1 sends=1 param=CUTOFF"},
          {"click knob:CUTOFF\nexpect-no-gesture", false, "begins=1 ends=1 sends=1 param=CUTOFF"},
          {"key x\nexpect-no-gesture", true, "begins=0 ends=0 sends=0 param=-"},
          {"expect-visible knob:CUTOFF", true, ""},
          {"expect-visible knob:NOPE", false, "not visible"},
          {"expect-hidden knob:CUTOFF", false, "visible"},
          {"expect-hidden id:nope", true, ""},
          {"type abc", false, "no text entry open"},
          {"close back", true, ""},
      },
      [](RunFixture&) {});
  // Without a gesture log the expectation fails instead of reporting zero counts.
  ExpectLastResults({{"click knob:CUTOFF\nexpect-gesture", false, "no gesture log"}},
                    [](RunFixture& run) { run.port.hasLog = false; });
  // A parameter index the port does not know is not named.
  ExpectLastResults({{"key x\nexpect-no-gesture", true, "begins=0 ends=0 sends=0 param=-"}},
                    [](RunFixture& run) { run.port.log.lastSentParam = 99; });
  // The port's answer for a surface is passed through as the failure detail of open.
  ExpectLastResults({{"open back", false, "no flip switch"}},
                    [](RunFixture& run) { run.port.surfaceAnswers["back"] = "no flip switch"; });
}

TEST(RunnerSteps, TextEntryExpectationsCountCharacters) {
  struct EntryCase {
    std::string entryText;
    Rect entryRect;
    std::string script;
    json ok;
    std::string detail;
  };
  // Grown by 2 the control spans 8..32 by 18..42, so a left edge at 31.5 touches it and the 32.5
  // case below does not.
  const Rect near{31.5f, 40, 60, 50}; // touches the control grown by 2
  // Counts are UTF-8 characters, not bytes: the two-byte sequence counts as one, and the first
  // difference is a character index, 2 for abd against abc.
  const std::vector<EntryCase> cases{
      {"abc", near, "expect-text knob:CUTOFF abc", true, "3 chars"},
      {"abd", near, "expect-text knob:CUTOFF abc", false, "got 3 chars, want 3; first difference at 2"},
      {"ab", near, "expect-text knob:CUTOFF abc", false, "got 2 chars, want 3; first difference at 2"},
      {"abcd", near, "expect-text knob:CUTOFF abc", false, "got 4 chars, want 3; first difference at 3"},
      {"\xC3\xA9", near, "expect-text knob:CUTOFF \xC3\xA8", false,
       "got 1 chars, want 1; first difference at 0"},
      {"x\xC3", near, "expect-text knob:CUTOFF x\xC3\xA9", false,
       "got 2 chars, want 2; first difference at 2"},
      {"abc",
       {32.5f, 40, 60, 50},
       "expect-text knob:CUTOFF abc",
       false,
       "the open text entry is not at knob:CUTOFF"},
      {"abc", near, "expect-text knob:NOPE abc", false, "no-match knob:NOPE; visible: A, B"},
  };
  for (const EntryCase& c : cases) {
    // The trailing mark shows that a failed expect-text lets the run go on.
    RunFixture run(c.script + "\nmark after\n");
    run.port.controls = {{"CUTOFF", "", kCutoffRect}};
    run.port.entryOpen = true;
    run.port.entryText = c.entryText;
    run.port.entryRect = c.entryRect;
    run.RunToEnd();
    const auto steps = StepLines(run);
    ASSERT_EQ(steps.size(), 2u) << c.script << " a miss in expect-text does not stop the run";
    EXPECT_EQ(steps[0]["ok"], c.ok) << c.script << " / " << c.entryText;
    EXPECT_EQ(steps[0]["detail"], c.detail) << c.script << " / " << c.entryText;
  }
}

TEST(RunnerSteps, ShotsSkipWithoutADisplayAndFailWhenThePortWritesNothing) {
  // ok null (json()) is a skip; without a display nothing reaches the port.
  for (const auto& [canCapture, captureOk, ok, detail] :
       std::vector<std::tuple<bool, bool, json, std::string>>{{false, false, json(), "skip: no display"},
                                                              {true, false, false, "capture failed"},
                                                              {true, true, true, "main.png"}}) {
    RunFixture run("shot main\n");
    run.input.canCapture = canCapture;
    run.port.captureOk = captureOk;
    run.RunToEnd();
    const auto steps = StepLines(run);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0]["ok"], ok);
    EXPECT_EQ(steps[0]["detail"], detail);
    if (canCapture) {
      // The capture goes to the out folder under the shot name plus .png.
      EXPECT_EQ(run.port.calls.back(), "capture " + (run.dir / "out" / "main.png").string());
    }
  }
}

TEST(RunnerSteps, HostClosingDuringInjectionStopsTheStepWithoutARecord) {
  // The first move goes 0.5 px up, a twentieth of dy 10, when no steps option is given.
  RunFixture run("drag knob:CUTOFF 0 10\nmark never\n");
  run.port.controls = {{"CUTOFF", "", kCutoffRect}};
  run.input.hookPrefix = "move";
  run.input.hook = [&run] { run.input.hostClosed = true; };
  // Ticks go on well past where the step would end; none may resume it.
  for (int i = 0; i < 100; ++i) {
    run.Tick();
  }
  EXPECT_EQ(run.input.events, (std::vector<std::string>{"hover 20,30", "down 0 20,30 x1", "move 0 20,29.5"}));
  // Only the info line: neither the drag, nor the mark after it, nor a done line is written.
  EXPECT_EQ(run.Lines().size(), 1u);
}

} // namespace
} // namespace mwui
