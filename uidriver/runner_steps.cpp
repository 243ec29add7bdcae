// What each step kind does when it starts, the mouse sequences of the pointer steps, the settle wait and
// the expectations.
#include "uidriver/runner.h"

#include <cmath>
#include <filesystem>

namespace mwui {

namespace {

// Parameter values differing by at most 0.0001 count as equal; < and > need a margin beyond it.
constexpr double kParamTolerance = 0.0001;

// The failure text for a selector that matched nothing, with the port's list of what it can see.
std::string NoMatch(const Selector& selector, const std::string& visible) {
  return "no-match " + FormatSelector(selector) + "; visible: " + visible;
}

// A UTF-8 continuation byte has the bit pattern 10xxxxxx.
bool IsContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}

// Counts the characters in the first `bytes` bytes by counting bytes that start one: C3 A9 61 ("é"
// then "a") gives 2.
std::size_t CountCharacters(const std::string& text, std::size_t bytes) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < bytes && i < text.size(); ++i) {
    count += IsContinuationByte(text[i]) ? 0 : 1;
  }
  return count;
}

} // namespace

// Called from Tick on a top-level tick. Steps done at once fall through to CompleteStep at the
// end; waiting steps set waitState and return, and Tick, TickSettle or the menu handlers complete
// them later.
void Runner::StartStep(std::size_t index, Instant nowIn) {
  const bool previousIsInput = index > 0 && IsInputStep(scriptSteps[index - 1].kind);
  currentStep = static_cast<std::int32_t>(index);
  stepStart = nowIn;
  modalCancelled = false;
  waitState = kWaitNone;
  const Step& step = scriptSteps[index];
  // A menu step that follows the input step that opened its menu keeps that step's gesture
  // snapshot instead of taking a new one.
  const bool continuesMenu =
      step.kind == kStepMenu && previousIsInput && (port->IsPopupMenuOpen() || input->IsNativeMenuOpen());
  if (IsInputStep(step.kind) && !continuesMenu) {
    const GestureCounts counts = ReadGestureCounts();
    // The parameter is reset to -1; the delta takes the log's last parameter when the step
    // completes.
    gestureSnapshot = GestureCounts{counts.begins, counts.ends, counts.sends, -1};
  }
  StepResult result;
  switch (step.kind) {
  case kStepWait:
    waitState = kWaitUntil;
    // step.number is in seconds; Tick completes the step with a pass once the deadline is reached.
    deadline = AddSeconds(nowIn, step.number);
    return;
  case kStepMark:
    break;
  case kStepOpen:
  case kStepClose: {
    const std::string error = port->SetSurface(step.text, step.kind == kStepOpen);
    // The string "unsupported" means a skip on this platform; any other non-empty string is a
    // failure.
    if (error == "unsupported") {
      result = StepResult{kSkip, "unsupported surface '" + step.text + "' on " + settings.platform};
    } else if (!error.empty()) {
      result = StepResult{kFail, error};
    }
    break;
  }
  case kStepClick:
  case kStepDblclick:
  case kStepRclick:
  case kStepDrag:
  case kStepWheel: {
    Rect rect;
    std::string detail;
    if (!port->Locate(step.selector, rect, detail)) {
      // kFailAndStop makes CompleteStep finish the run after recording the failure.
      result = StepResult{kFailAndStop, NoMatch(step.selector, detail)};
      break;
    }
    const std::int32_t running = currentStep;
    PerformInput(step, rect);
    // An injected event may run nested ticks that complete the step or close the host; then this
    // step no longer owns the runner's state.
    if (Interrupted(running)) {
      return;
    }
    if (step.kind == kStepDblclick) {
      target = rect;
      waitState = kWaitSecondClick;
      // Tick's kWaitSecondClick sends the second press 60 ms later, with a click count of 2.
      deadline = AddSeconds(nowIn, 0.060);
    } else {
      // A wheel settles only once the gesture begins and ends since the step started are balanced,
      // or at the deadline.
      BeginSettle(nowIn, StepResult{}, step.kind == kStepWheel ? kSettleGesturesBalanced : kSettleNone);
    }
    return;
  }
  case kStepKey: {
    bool waiting = false;
    result = RunKeyStep(step, nowIn, waiting);
    // waiting is set whenever the key step settles or was interrupted; it then has no result to
    // record here.
    if (waiting) {
      return;
    }
    break;
  }
  case kStepType: {
    Rect entry;
    std::string text;
    if (!port->GetTextEntry(entry, text)) {
      result = StepResult{kFail, "no text entry open"};
      break;
    }
    const std::int32_t running = currentStep;
    input->Type(step.text);
    if (Interrupted(running)) {
      return;
    }
    BeginSettle(nowIn, StepResult{}, kSettleNone);
    return;
  }
  case kStepMenu: {
    waitState = kWaitMenu;
    // The menu has until the smaller of 2 s and the step timeout to appear.
    deadline = AddSeconds(nowIn, std::min(2.0, settings.stepTimeoutSec));
    HandleMenuStep(nowIn);
    return;
  }
  case kStepSnapshot: {
    const int count = port->ParamCount();
    // Each snapshot replaces the last one, indexed like the port's parameters, for the later
    // changed and unchanged checks.
    snapshotValues.clear();
    for (int i = 0; i < count; ++i) {
      snapshotValues.push_back(port->ParamValue(i));
    }
    hasSnapshot = true;
    result = StepResult{kPass, std::to_string(count) + " params"};
    break;
  }
  case kStepExpectParam:
    result = ExpectParam(step);
    break;
  case kStepExpectGesture:
  case kStepExpectNoGesture:
    result = ExpectGesture(step);
    break;
  case kStepExpectText:
    result = ExpectText(step);
    break;
  case kStepExpectVisible:
  case kStepExpectHidden: {
    Rect rect;
    std::string detail;
    const bool found = port->Locate(step.selector, rect, detail);
    const bool wantVisible = step.kind == kStepExpectVisible;
    if (found != wantVisible) {
      result = StepResult{kFail, found ? "visible" : "not visible"};
    }
    break;
  }
  case kStepExpectResponsive: {
    // The gap is reset, so each responsive step measures the longest tick gap since the previous
    // one or since the script loaded; a gap equal to the limit passes.
    const double gap = maxGapMs;
    maxGapMs = 0.0;
    if (step.number >= gap) {
      result = StepResult{kPass, "max gap " + FormatFixed(gap, 0) + " ms"};
    } else {
      result = StepResult{kFail, "main thread stalled " + FormatFixed(gap, 0) + " ms (limit " +
                                     FormatFixed(step.number, 0) + ")"};
    }
    break;
  }
  case kStepShot: {
    std::string detail;
    if (!input->CanCapture(detail)) {
      result = StepResult{kSkip, detail};
      break;
    }
    const std::string fileName = step.text + ".png";
    // The image is named after the step's text, inside the results folder.
    const std::string path = (std::filesystem::path(paths.outDir) / fileName).string();
    result = port->CapturePng(path) ? StepResult{kPass, fileName} : StepResult{kFail, "capture failed"};
    break;
  }
  case kStepQuit:
    if (!port->CanQuit()) {
      result = StepResult{kSkip, "unsupported: quit needs the standalone app"};
      break;
    }
    // The step and the done line are written before the host window is closed.
    CompleteStep(StepResult{}, nowIn);
    Finish();
    input->CloseHostWindow();
    return;
  default:
    // A kind with no case here fails on its own and the run goes on.
    result = StepResult{kFail, "unhandled step kind " + std::to_string(step.kind)};
    break;
  }
  CompleteStep(result, nowIn);
}

// Returns a result only when the step fails at once; otherwise it starts a settle or was
// interrupted, and sets waiting.
StepResult Runner::RunKeyStep(const Step& step, Instant nowIn, bool& waiting) {
  KeyCombo combination;
  if (!ParseKeyCombo(step.text, combination)) {
    return StepResult{kFail, "bad key"};
  }
  Rect entry;
  std::string entryText;
  // Whether an entry is open is read before the key, because return or escape may close it.
  const bool entryOpen = port->GetTextEntry(entry, entryText);
  const std::int32_t running = currentStep;
  std::string detail;
  const bool sent = input->Key(combination, detail);
  if (Interrupted(running)) {
    waiting = true;
    return {};
  }
  if (!sent) {
    return StepResult{kFail, detail};
  }
  // Return or escape sent to an open entry makes the settle wait until the entry is closed.
  const bool closesEntry = entryOpen && (combination.key == "return" || combination.key == "escape");
  BeginSettle(nowIn, StepResult{kPass, detail}, closesEntry ? kSettleTextEntryClosed : kSettleNone);
  waiting = true;
  return {};
}

// Hovers the centre of the target, then presses there; each injected event can run nested ticks,
// hence the Interrupted checks between them.
void Runner::PerformInput(const Step& step, const Rect& rect) {
  const std::int32_t running = currentStep;
  const float cx = (rect.left + rect.right) * 0.5f;
  const float cy = (rect.top + rect.bottom) * 0.5f;
  input->Hover(cx, cy);
  if (Interrupted(running)) {
    return;
  }
  switch (step.kind) {
  case kStepClick:
  case kStepDblclick:
  case kStepRclick: {
    const std::int32_t button = step.kind == kStepRclick ? kButtonRight : kButtonLeft;
    input->ButtonDown(button, cx, cy, 1);
    if (Interrupted(running)) {
      return;
    }
    input->ButtonUp(button, cx, cy, 1);
    return;
  }
  case kStepDrag: {
    input->ButtonDown(kButtonLeft, cx, cy, 1);
    if (Interrupted(running)) {
      return;
    }
    const auto dx = static_cast<float>(step.dx);
    const auto dy = static_cast<float>(step.dy);
    // dy counts upward because it is subtracted from screen y: dx 0, dy 40, steps 4 moves to
    // cy-10, cy-20, cy-30, cy-40 and releases at cy-40. With steps 0 or less there are no moves,
    // only the release at the end point.
    for (std::int32_t i = 1; i <= step.steps; ++i) {
      if (Interrupted(running)) {
        return;
      }
      if (step.idle) {
        // With idle set the port gets an idle call before each move and before the release.
        port->Idle();
      }
      const float fraction = static_cast<float>(i) / static_cast<float>(step.steps);
      input->DragMove(kButtonLeft, cx + fraction * dx, cy - fraction * dy);
    }
    if (Interrupted(running)) {
      return;
    }
    if (step.idle) {
      port->Idle();
    }
    input->ButtonUp(kButtonLeft, cx + dx, cy - dy, 1);
    return;
  }
  case kStepWheel:
    // step.number is the wheel amount passed to the input.
    input->Wheel(cx, cy, step.number);
    return;
  default:
    // Completing the step here is what the caller sees as an interruption: it settles into no pass.
    CompleteStep(StepResult{kFail, "unhandled pointer sequence of step kind " + std::to_string(step.kind)},
                 tickNow);
    return;
  }
}

// With SettleMs 50 the conditions are checked from 50 ms on, and at 1050 ms the step completes
// with the pending result whether they hold or not.
void Runner::BeginSettle(Instant nowIn, const StepResult& result, std::int32_t condition) {
  pending = result;
  settleCondition = condition;
  waitState = kWaitSettle;
  settleEnd = AddSeconds(nowIn, port->SettleMs() / 1000.0);
  deadline = AddSeconds(settleEnd, 1.0);
}

// Does nothing when no step is running, so a step completed in a nested tick is not recorded
// twice. For input steps it stores the gesture delta that later expect-gesture steps read.
void Runner::CompleteStep(const StepResult& result, Instant nowIn) {
  if (currentStep < 0) {
    return;
  }
  const auto index = static_cast<std::size_t>(currentStep);
  if (IsInputStep(scriptSteps[index].kind)) {
    const GestureCounts counts = ReadGestureCounts();
    gestureDelta = GestureCounts{counts.begins - gestureSnapshot.begins, counts.ends - gestureSnapshot.ends,
                                 counts.sends - gestureSnapshot.sends, counts.param};
    hasGestureDelta = true;
  }
  StepResult recorded = result;
  // Only a pass becomes a failure after a modal was cancelled; a failure keeps its own detail.
  if (modalCancelled && result.code == kPass) {
    recorded = StepResult{kFail, "a modal dialog stayed open; cancelled after the step timeout"};
  }
  RecordStepResult(index, recorded, nowIn);
  currentStep = -1;
  waitState = kWaitNone;
  // The stop is taken from the result as given, before any modal override.
  if (result.code == kFailAndStop) {
    Finish();
  }
}

StepResult Runner::ExpectParam(const Step& step) {
  // step.text is a parameter name key that the port maps to an index.
  const int index = port->ParamIndex(step.text);
  if (index < 0) {
    return StepResult{kFail, "unknown param '" + step.text + "'"};
  }
  const double value = port->ParamValue(index);
  std::string detail = step.text + "=" + FormatFixed(value, 4);
  bool pass = false;
  switch (step.op) {
  case kOpEqual:
    pass = std::fabs(value - step.number) <= kParamTolerance;
    break;
  case kOpNotEqual:
    pass = std::fabs(value - step.number) > kParamTolerance;
    break;
  case kOpLess:
    // With a limit of 0.5 a value of 0.49995 fails, since it must be below 0.4999.
    pass = value < step.number - kParamTolerance;
    break;
  case kOpGreater:
    pass = value > step.number + kParamTolerance;
    break;
  case kOpChanged:
  case kOpUnchanged: {
    // changed and unchanged compare with the last snapshot; no snapshot, or an index past its end,
    // fails.
    if (!hasSnapshot || static_cast<std::size_t>(index) >= snapshotValues.size()) {
      return StepResult{kFail, "no snapshot"};
    }
    const double before = snapshotValues[static_cast<std::size_t>(index)];
    const bool changed = std::fabs(value - before) > kParamTolerance;
    detail = step.text + " " + FormatFixed(before, 4) + " -> " + FormatFixed(value, 4);
    pass = step.op == kOpChanged ? changed : !changed;
    break;
  }
  default:
    return StepResult{kFail, "unhandled expect-param operator " + std::to_string(step.op)};
  }
  return StepResult{pass ? kPass : kFail, detail};
}

StepResult Runner::ExpectGesture(const Step& step) {
  if (port->GetGestureLog() == nullptr) {
    return StepResult{kFail, "no gesture log"};
  }
  if (!hasGestureDelta) {
    return StepResult{kFail, "no previous input step"};
  }
  const GestureCounts& d = gestureDelta;
  // The delta is the one from the latest completed input step. A gesture needs at least one begin,
  // as many ends and one send or more; no gesture needs no begins and no sends, whatever the ends.
  const bool pass = step.kind == kStepExpectGesture ? d.begins > 0 && d.begins == d.ends && d.sends > 0
                                                    : d.begins == 0 && d.sends == 0;
  return StepResult{pass ? kPass : kFail, FormatGestureDelta(d)};
}

std::string Runner::FormatGestureDelta(const GestureCounts& delta) {
  // The log's last parameter is named only when the port knows it; an index out of its range is not
  // passed on.
  const bool named = delta.param >= 0 && delta.param < port->ParamCount();
  return "begins=" + std::to_string(delta.begins) + " ends=" + std::to_string(delta.ends) +
         " sends=" + std::to_string(delta.sends) + " param=" + (named ? port->ParamName(delta.param) : "-");
}

StepResult Runner::ExpectText(const Step& step) {
  Rect control;
  std::string detail;
  if (!port->Locate(step.selector, control, detail)) {
    return StepResult{kFail, NoMatch(step.selector, detail)};
  }
  Rect entry;
  std::string got;
  if (!port->GetTextEntry(entry, got)) {
    return StepResult{kFail, "no text entry open"};
  }
  // The entry must touch or overlap the control's rectangle, widened by 2 pixels on each side.
  if (entry.right < control.left - 2.0f || entry.left > control.right + 2.0f ||
      entry.bottom < control.top - 2.0f || entry.top > control.bottom + 2.0f) {
    return StepResult{kFail, "the open text entry is not at " + FormatSelector(step.selector)};
  }
  const std::string& want = step.text;
  if (got == want) {
    return StepResult{kPass, std::to_string(CountCharacters(got, got.size())) + " chars"};
  }
  // d is the byte index of the first differing byte.
  std::size_t d = 0;
  while (d < got.size() && d < want.size() && got[d] == want[d]) {
    ++d;
  }
  std::size_t k = CountCharacters(got, d);
  // Only a byte inside the entry text is looked at: when the difference lies at its end there is none.
  if (d < got.size() && IsContinuationByte(got[d]) && k > 0) {
    --k;
  }
  // Lengths and the position are given in characters, the position counted from 0.
  return StepResult{kFail, "got " + std::to_string(CountCharacters(got, got.size())) + " chars, want " +
                               std::to_string(CountCharacters(want, want.size())) + "; first difference at " +
                               std::to_string(k)};
}

} // namespace mwui
