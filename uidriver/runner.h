// The step runner: plays one parsed script against the open editor, one step at a time, from the driver's
// timer ticks, and writes one JSON line per step. UI thread only; nested ticks (inside a modal loop that an
// injected event entered) never start a step.
#pragma once

#include "uidriver/input.h"
#include "uidriver/json_text.h"
#include "uidriver/port.h"
#include "uidriver/run_settings.h"
#include "uidriver/script.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace mwui {

enum StepResultCode : std::int32_t { kPass = 0, kFail = 1, kSkip = 2, kFailAndStop = 3 };

struct StepResult {
  std::int32_t code = kPass;
  std::string detail;
};

enum WaitState : std::int32_t {
  kWaitNone = 0,
  kWaitUntil = 1,
  kWaitSettle = 2,
  kWaitMenu = 3,
  kWaitMenuClose = 4,
  kWaitSecondClick = 5,
  kWaitNestedMenu = 6,
};

enum SettleCondition : std::int32_t {
  kSettleNone = 0,
  kSettleGesturesBalanced = 1,
  kSettleTextEntryClosed = 2,
};

// Largest script the runner reads; a script is a short text, anything bigger is not one.
constexpr long kMaxScriptBytes = 1 << 20;

class Runner {
public:
  Runner(Port* port, Input* input, ScriptPaths paths, RunnerSettings settings, Instant now);
  ~Runner();
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  void OnTick(Instant now, bool nested);
  [[nodiscard]] bool Finished() const { return finished; }

private:
  // Tests hand the runner steps that no script parses into, to show that an unhandled one fails.
  friend class RunnerProbe;

  struct GestureCounts {
    std::int32_t begins = 0;
    std::int32_t ends = 0;
    std::int32_t sends = 0;
    std::int32_t param = -1;
  };

  void Tick(Instant now);
  void TickSettle(Instant now);
  void LoadScript();

  void StartStep(std::size_t index, Instant now);
  void PerformInput(const Step& step, const Rect& target);
  void BeginSettle(Instant now, const StepResult& result, std::int32_t condition);
  void CompleteStep(const StepResult& result, Instant now);
  [[nodiscard]] StepResult ExpectParam(const Step& step);
  [[nodiscard]] StepResult ExpectText(const Step& step);
  [[nodiscard]] std::string FormatGestureDelta(const GestureCounts& delta);
  [[nodiscard]] StepResult ExpectGesture(const Step& step);
  [[nodiscard]] StepResult RunKeyStep(const Step& step, Instant now, bool& waiting);
  [[nodiscard]] bool Interrupted(std::int32_t stepIndex);
  [[nodiscard]] GestureCounts ReadGestureCounts();

  void WriteResultLine(const std::string& line);
  void RecordStepResult(std::size_t index, const StepResult& result, Instant instant);
  void RecordLoadFailure(std::int32_t line, const std::string& step, const std::string& detail);
  void Finish();
  [[nodiscard]] std::string SecondsSinceStart(Instant instant) const;

  void HandleMenuStep(Instant now);
  bool CheckOpenedMenu(Instant now);
  void HandleNestedMenu(Instant now);
  [[nodiscard]] StepResult MenuChoice(const std::string& detail) const;
  [[nodiscard]] std::string MenuItemOfCurrentStep() const;

  Port* port;
  Input* input;
  ScriptPaths paths;
  RunnerSettings settings;
  std::FILE* resultsFile = nullptr;
  std::vector<Step> scriptSteps;
  std::uint64_t nextStep = 0;
  Instant t0;
  Instant loadAt;
  Instant lastTick;
  Instant tickNow; // the instant of the tick being handled
  double maxGapMs = 0.0;
  bool loaded = false;
  bool finished = false;
  std::int32_t passedCount = 0;
  std::int32_t failedCount = 0;
  std::int32_t skippedCount = 0;
  std::vector<double> snapshotValues;
  bool hasSnapshot = false;
  bool hasGestureDelta = false;
  GestureCounts gestureDelta;
  std::int32_t currentStep = -1;
  std::int32_t waitState = kWaitNone;
  Instant stepStart = 0;
  Instant deadline = 0;
  Instant settleEnd = 0;
  GestureCounts gestureSnapshot{0, 0, 0, -1};
  StepResult pending;
  std::int32_t settleCondition = kSettleNone;
  bool modalCancelled = false;
  bool menuCancelled = false;
  bool menuCancelledBeforeStep = false;
  Rect target;
};

// Milliseconds and seconds between two instants, computed in double precision without integer overflow.
[[nodiscard]] double MillisecondsBetween(Instant from, Instant to);

} // namespace mwui
