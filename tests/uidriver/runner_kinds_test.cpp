// Every step kind through the whole runner, and what the runner does with a step kind, pointer sequence or
// operator that it does not handle: such a step fails and names it, it never passes unseen.
#include "runner_fakes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>

namespace mwui {

class RunnerProbe {
public:
  // Gives the runner these steps as if its script had parsed into them; they run from the next tick.
  static void Load(Runner& runner, std::vector<Step> steps) {
    runner.scriptSteps = std::move(steps);
    runner.loaded = true;
  }
  // Plays the pointer sequence of the step at `index` as its running step.
  static void PerformInput(Runner& runner, std::size_t index, const Rect& target) {
    runner.nextStep = index + 1;
    runner.currentStep = static_cast<std::int32_t>(index);
    runner.PerformInput(runner.scriptSteps[index], target);
  }
};

namespace {

using fakes::RunFixture;
using fakes::StepLines;
using nlohmann::json;

const Rect kCutoffRect{10, 20, 30, 40};

struct KindCase {
  std::string script; // its last line is the step checked
  json ok;
  std::string detail; // empty: none expected
};

TEST(RunnerKinds, EveryStepKindRunsThroughTheRunnerToItsOwnResult) {
  const std::vector<KindCase> cases{
      {"wait 0.05", true, ""},
      {"mark here", true, ""},
      {"open back", true, ""},
      {"close back", true, ""},
      {"click knob:CUTOFF", true, ""},
      {"dblclick knob:CUTOFF", true, ""},
      {"rclick knob:CUTOFF", true, ""},
      {"drag knob:CUTOFF 0 10", true, ""},
      {"wheel knob:CUTOFF 1", true, ""},
      {"key escape", true, "to editor"},
      {"type abc", true, ""},
      {"menu Load", false, "no-menu"},
      {"snapshot", true, "2 params"},
      {"expect-param CUTOFF == 0.5", true, "CUTOFF=0.5000"},
      {"expect-gesture", false, "no previous input step"},
      {"click knob:CUTOFF\nexpect-no-gesture", true, "begins=0 ends=0 sends=0 param=-"},
      {"expect-text knob:CUTOFF abc", true, "3 chars"},
      {"expect-visible knob:CUTOFF", true, ""},
      {"expect-hidden knob:PEAK", true, ""},
      {"expect-responsive 1e9", true, "max gap 16 ms"},
      {"shot front", true, "front.png"},
      {"quit", json(), "skip: unsupported: quit needs the standalone app"},
  };
  std::set<std::int32_t> kinds;
  for (const KindCase& c : cases) {
    const Script parsed = ParseScript(c.script, {"back"});
    ASSERT_TRUE(parsed.ok) << c.script;
    kinds.insert(parsed.steps.back().kind);

    RunFixture run(c.script + "\n");
    run.port.controls = {{"CUTOFF", "", kCutoffRect}};
    run.port.entryOpen = true;
    run.port.entryRect = kCutoffRect;
    run.port.entryText = "abc";
    run.port.captureOk = true;
    run.RunToEnd();
    ASSERT_TRUE(run.runner->Finished()) << c.script;
    const auto steps = StepLines(run);
    ASSERT_EQ(steps.size(), parsed.steps.size()) << c.script;
    const json& last = steps.back();
    EXPECT_EQ(last["ok"], c.ok) << last.dump();
    EXPECT_EQ(last.value("detail", ""), c.detail) << last.dump();
  }
  EXPECT_EQ(kinds.size(), std::size_t{kStepQuit} + 1) << "one case per step kind";
}

TEST(RunnerKinds, WhatTheRunnerDoesNotHandleFailsAndIsNamed) {
  Step unknownKind;
  unknownKind.kind = kStepQuit + 1;
  unknownKind.line = 1;
  unknownKind.raw = "future";
  Step unknownOp;
  unknownOp.kind = kStepExpectParam;
  unknownOp.line = 2;
  unknownOp.raw = "expect-param CUTOFF ~ 0.5";
  unknownOp.text = "CUTOFF";
  unknownOp.op = kOpUnchanged + 1;
  unknownOp.number = 0.5;
  unknownOp.hasValue = true;
  Step snapshot;
  snapshot.kind = kStepSnapshot;
  snapshot.line = 3;
  snapshot.raw = "snapshot";
  Step unknownOpAfterSnapshot = unknownOp;
  unknownOpAfterSnapshot.line = 4;

  RunFixture run("");
  RunnerProbe::Load(*run.runner, {unknownKind, unknownOp, snapshot, unknownOpAfterSnapshot});
  run.RunToEnd();
  const auto steps = StepLines(run);
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_EQ(steps[0]["ok"], false);
  EXPECT_EQ(steps[0]["detail"], std::string("unhandled step kind 22"));
  EXPECT_EQ(steps[1]["ok"], false);
  EXPECT_EQ(steps[1]["detail"], std::string("unhandled expect-param operator 6"));
  EXPECT_EQ(steps[3]["ok"], false);
  EXPECT_EQ(steps[3]["detail"], std::string("unhandled expect-param operator 6"));

  // A step that reaches the pointer sequence without having one: its press never happens and the step
  // fails rather than settling into a pass.
  RunFixture pointer("");
  Step key;
  key.kind = kStepKey;
  key.line = 1;
  key.raw = "key escape";
  key.text = "escape";
  RunnerProbe::Load(*pointer.runner, {key});
  RunnerProbe::PerformInput(*pointer.runner, 0, kCutoffRect);
  pointer.RunToEnd();
  const auto pointerSteps = StepLines(pointer);
  ASSERT_EQ(pointerSteps.size(), 1u);
  EXPECT_EQ(pointerSteps[0]["ok"], false);
  EXPECT_EQ(pointerSteps[0]["detail"], std::string("unhandled pointer sequence of step kind 9"));
  EXPECT_EQ(pointer.input.events, (std::vector<std::string>{"hover 20,30"}));
}

} // namespace
} // namespace mwui
