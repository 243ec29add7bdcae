// Menus: a `menu` step chooses an item of a menu that the step before it opened, either a menu the port
// draws inside the editor or a menu window of the window layer that the input drives. A menu window runs
// its own modal loop, so the runner may meet it in a nested tick.
#include "uidriver/runner.h"

namespace mwui {

// The text of the running step, which for a menu step is the item to choose; empty between steps,
// when currentStep is -1.
std::string Runner::MenuItemOfCurrentStep() const {
  return currentStep < 0 ? std::string{} : scriptSteps[static_cast<std::size_t>(currentStep)].text;
}

// An empty detail from the chooser or the port becomes "chose '<item>'", so every passing menu
// line names its item.
StepResult Runner::MenuChoice(const std::string& detail) const {
  return StepResult{kPass, detail.empty() ? "chose '" + MenuItemOfCurrentStep() + "'" : detail};
}

// Runs on each top-level tick of a menu step in two phases: kWaitMenu finds and chooses the item,
// and kWaitMenuClose waits up to one second for every menu to close before settling with the
// pending result.
void Runner::HandleMenuStep(Instant nowIn) {
  const std::string item = MenuItemOfCurrentStep();
  if (waitState == kWaitMenuClose) {
    // Both the port's own menu and the window layer's menu must be gone before the step settles.
    if (!port->IsPopupMenuOpen() && !input->IsNativeMenuOpen()) {
      BeginSettle(nowIn, StepResult(pending), kSettleNone);
      return;
    }
    if (nowIn < deadline) {
      return;
    }
    // The menu is cancelled before the failure is recorded so it does not hang over the next step.
    input->CancelNativeMenu();
    CompleteStep(StepResult{kFail, "menu stayed open after choosing '" + item + "'"}, nowIn);
    return;
  }
  // A menu window of the window layer is chosen through the input rather than clicked; a refused
  // item cancels it and fails the step.
  if (input->IsNativeMenuOpen()) {
    std::string detail;
    if (input->ChooseNativeMenuItem(item, detail) == kNativeMenuChosen) {
      pending = MenuChoice(detail);
      waitState = kWaitMenuClose;
      deadline = AddSeconds(nowIn, 1.0);
    } else {
      input->CancelNativeMenu();
      CompleteStep(StepResult{kFail, detail}, nowIn);
    }
    return;
  }
  Rect rect;
  std::string detail;
  const int status = port->LocateMenuItem(item, rect, detail);
  // kMenuNotYet keeps the step waiting until the deadline StartStep set, the smaller of 2 s and
  // the step timeout.
  if (status == kMenuNotYet) {
    if (nowIn >= deadline) {
      CompleteStep(StepResult{kFail, "no-menu"}, nowIn);
    }
  } else if (status == kMenuFailed || status == kMenuFailedOther) {
    CompleteStep(StepResult{kFail, detail}, nowIn);
  } else if (status == kMenuItemFound) {
    const float cx = (rect.left + rect.right) * 0.5f;
    const float cy = (rect.top + rect.bottom) * 0.5f;
    input->Hover(cx, cy);
    // A host closed during an injected event ends the sequence with no result written for the
    // step.
    if (input->IsHostClosed()) {
      return;
    }
    input->ButtonDown(kButtonLeft, cx, cy, 1);
    if (input->IsHostClosed()) {
      return;
    }
    input->ButtonUp(kButtonLeft, cx, cy, 1);
    if (input->IsHostClosed()) {
      return;
    }
    pending = MenuChoice(detail);
    waitState = kWaitMenuClose;
    deadline = AddSeconds(nowIn, 1.0);
    // When the click already closed the port's menu, settling starts now instead of on the next
    // tick.
    if (!port->IsPopupMenuOpen()) {
      BeginSettle(nowIn, StepResult(pending), kSettleNone);
    }
  }
}

// Completes the current step once it has opened a menu window: a failure pending from the settle
// is kept, any other case passes with a note. True only when the run goes on and the next step is
// a menu, which leaves the menu open for it; otherwise the menu is cancelled.
bool Runner::CheckOpenedMenu(Instant nowIn) {
  const bool nextIsMenu = nextStep < scriptSteps.size() && scriptSteps[nextStep].kind == kStepMenu;
  const std::string note =
      nextIsMenu ? "opened a menu" : "opened a menu; the next step is not 'menu', cancelled it";
  const StepResult result =
      waitState == kWaitSettle && pending.code != kPass ? StepResult(pending) : StepResult{kPass, note};
  CompleteStep(result, nowIn);
  if (!finished && nextIsMenu) {
    return true;
  }
  input->CancelNativeMenu();
  return false;
}

// Inside a menu window's modal loop Tick cannot run, so a following menu step is started and
// chosen here; Tick finishes it through kWaitNestedMenu once the loop returns.
void Runner::HandleNestedMenu(Instant nowIn) {
  if (waitState == kWaitNestedMenu) {
    // The cancel after the one-second deadline happens once; menuCancelled also blocks it after a
    // failed choice.
    if (menuCancelled || nowIn < deadline) {
      return;
    }
    input->CancelNativeMenu();
    menuCancelled = true;
    pending = StepResult{kFail, "menu stayed open after choosing '" + MenuItemOfCurrentStep() + "'"};
    return;
  }
  if (!CheckOpenedMenu(nowIn)) {
    return;
  }
  const std::size_t index = nextStep;
  ++nextStep;
  // The same step bookkeeping as StartStep, but without a gesture snapshot.
  currentStep = static_cast<std::int32_t>(index);
  stepStart = nowIn;
  modalCancelled = false;
  menuCancelled = false;
  waitState = kWaitNestedMenu;
  std::string detail;
  if (input->ChooseNativeMenuItem(scriptSteps[index].text, detail) == kNativeMenuChosen) {
    pending = MenuChoice(detail);
    deadline = AddSeconds(nowIn, 1.0);
  } else {
    // The failure waits in pending and is recorded when the loop returns, not here.
    pending = StepResult{kFail, detail};
    input->CancelNativeMenu();
    menuCancelled = true;
  }
}

} // namespace mwui
