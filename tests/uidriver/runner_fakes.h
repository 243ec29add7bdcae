// Small fakes of the port and the input for runner tests: the port serves a table of controls and
// parameters, the input records every call as a line of text and can run a callback inside a call (a
// nested tick, a closing host).
#pragma once

#include "uidriver/input.h"
#include "uidriver/port.h"
#include "uidriver/runner.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace mwui::fakes {

// The label is matched by knob selectors and the id by id selectors. The runner aims at the middle
// of rect.
struct FakeControl {
  std::string label;
  std::string id;
  Rect rect;
};

class FakePort : public Port {
public:
  std::vector<FakeControl> controls;
  std::vector<std::string> paramNames{"CUTOFF", "PEAK"};
  std::vector<double> paramValues{0.5, 0.25};
  iplug::GestureLog log;
  bool hasLog = true;
  bool entryOpen = false;
  Rect entryRect;
  std::string entryText;
  std::map<std::string, std::string> surfaceAnswers;
  bool canQuit = false;
  bool captureOk = false;
  double settleMs = 50.0;
  int idleCalls = 0;
  int loadedCalls = 0;
  bool popupOpen = false;
  int menuStatus = kMenuNotYet;
  Rect menuRect;
  std::string menuDetail;
  std::vector<std::string> calls;

  // The first matching control wins. On a miss, detail is always "A, B".
  bool Locate(const Selector& selector, Rect& rect, std::string& detail) override {
    for (const FakeControl& c : controls) {
      if ((selector.kind == kSelectorKnob && c.label == selector.name) ||
          (selector.kind == kSelectorId && c.id == selector.name)) {
        rect = c.rect;
        return true;
      }
    }
    detail = "A, B";
    return false;
  }
  // Each call is recorded. The answer set for the name is returned, or an empty string when none
  // is set.
  std::string SetSurface(const std::string& name, bool open) override {
    calls.push_back((open ? "open " : "close ") + name);
    const auto found = surfaceAnswers.find(name);
    return found == surfaceAnswers.end() ? std::string{} : found->second;
  }
  // Setting hasLog to false makes the port report no gesture log.
  const iplug::GestureLog* GetGestureLog() override { return hasLog ? &log : nullptr; }
  int ParamCount() override { return static_cast<int>(paramValues.size()); }
  // at() throws on an index outside the table.
  double ParamValue(int index) override { return paramValues.at(static_cast<std::size_t>(index)); }
  int ParamIndex(const std::string& key) override {
    for (std::size_t i = 0; i < paramNames.size(); ++i) {
      if (paramNames[i] == key) {
        return static_cast<int>(i);
      }
    }
    return -1;
  }
  std::string ParamName(int index) override { return paramNames.at(static_cast<std::size_t>(index)); }
  bool IsPopupMenuOpen() override { return popupOpen; }
  // The item name is ignored. rect is written only when the item is found, while detail is
  // overwritten on every call.
  int LocateMenuItem(const std::string&, Rect& rect, std::string& detail) override {
    if (menuStatus == kMenuItemFound) {
      rect = menuRect;
    }
    detail = menuDetail;
    return menuStatus;
  }
  // When no entry is open, rect and text are left untouched.
  bool GetTextEntry(Rect& rect, std::string& text) override {
    if (entryOpen) {
      rect = entryRect;
      text = entryText;
    }
    return entryOpen;
  }
  bool CapturePng(const std::string& path) override {
    calls.push_back("capture " + path);
    return captureOk;
  }
  bool CanQuit() override { return canQuit; }
  void Idle() override { ++idleCalls; }
  void OnScriptLoaded() override { ++loadedCalls; }
  double SettleMs() override { return settleMs; }
};

// Each call is recorded as text. Pointer calls name the button, the point and the click count;
// Hover and Wheel name no button.
class FakeInput : public Input {
public:
  std::vector<std::string> events;
  // Runs inside the next recorded call whose text starts with the given prefix (once).
  std::string hookPrefix;
  std::function<void()> hook;
  bool hostClosed = false;
  bool nativeMenuOpen = false;
  int chooseStatus = kNativeMenuChosen;
  bool closeMenuOnChoose = true;
  bool menuRefusesToClose = false;
  bool canCapture = true;
  bool keyOk = true;
  int cancelModalsCalls = 0;
  bool modalOpen = false;           // a prompt of the editor's is open (started by an input step)
  bool modalRefusesToClose = false; // it stays open although cancelled

  void Hover(float x, float y) override { Record("hover " + Point(x, y)); }
  void ButtonDown(std::int32_t button, float x, float y, std::int32_t clicks) override {
    Record("down " + std::to_string(button) + " " + Point(x, y) + " x" + std::to_string(clicks));
  }
  void DragMove(std::int32_t button, float x, float y) override {
    Record("move " + std::to_string(button) + " " + Point(x, y));
  }
  void ButtonUp(std::int32_t button, float x, float y, std::int32_t clicks) override {
    Record("up " + std::to_string(button) + " " + Point(x, y) + " x" + std::to_string(clicks));
  }
  void Wheel(float x, float y, double dy) override { Record("wheel " + Point(x, y) + " " + Num(dy)); }
  // Only ctrl is written into the recorded text; any other modifier leaves no trace.
  bool Key(const KeyCombo& combination, std::string& detail) override {
    Record("key " + std::string(combination.ctrl ? "ctrl+" : "") + combination.key);
    detail = keyOk ? "to editor" : "bad key";
    return keyOk;
  }
  void Type(const std::string& text) override { Record("type " + text); }
  bool CanCapture(std::string& detail) override {
    if (!canCapture) {
      detail = "no display";
    }
    return canCapture;
  }
  void CloseHostWindow() override { Record("close-host"); }
  // The prompt stays open only when modalRefusesToClose is set.
  void CancelModals() override {
    ++cancelModalsCalls;
    Record("cancel-modals");
    modalOpen = modalOpen && modalRefusesToClose;
  }
  bool IsModalOpen() override { return modalOpen; }
  bool IsNativeMenuOpen() override { return nativeMenuOpen; }
  // A failed choice names the item. A successful one closes the menu unless closeMenuOnChoose is
  // false.
  std::int32_t ChooseNativeMenuItem(const std::string& item, std::string& detail) override {
    Record("choose " + item);
    if (chooseStatus != kNativeMenuChosen) {
      detail = "no item '" + item + "'";
    } else if (closeMenuOnChoose) {
      nativeMenuOpen = false;
    }
    return chooseStatus;
  }
  // The menu stays open only when menuRefusesToClose is set.
  void CancelNativeMenu() override {
    Record("cancel-menu");
    nativeMenuOpen = nativeMenuOpen && menuRefusesToClose;
  }
  // A bare JSON member with no braces.
  std::string EnvironmentJson() override { return "\"delivery\":\"fake\""; }
  bool IsHostClosed() override { return hostClosed; }

private:
  // Default stream formatting gives "20" for 20 and "1.5" for 1.5.
  static std::string Num(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
  }
  static std::string Point(float x, float y) { return Num(x) + "," + Num(y); }
  void Record(const std::string& event) {
    events.push_back(event);
    // An empty prefix matches every call. The hook is moved out and cleared before it runs, so
    // calls it records itself, for example through nested ticks, cannot run it again.
    if (hook && event.rfind(hookPrefix, 0) == 0) {
      auto run = std::move(hook);
      hook = nullptr;
      run();
    }
  }
};

// A run against the fakes: a script in a fresh folder, a runner started at t = 0 with no start delay,
// and a fake clock ticked every 16 ms.
class RunFixture {
public:
  // Results go to the "out" folder beside the script. The runner is given 0 as its start time, the
  // same value as now.
  explicit RunFixture(const std::string& script, double stepTimeoutSec = 10.0) {
    std::ofstream(dir / "s.mwui", std::ios::binary) << script;
    RunnerSettings settings;
    settings.surfaces = {"back", "flavor-twin"};
    settings.startDelaySec = 0.0;
    settings.stepTimeoutSec = stepTimeoutSec;
    settings.echo = false;
    runner = std::make_unique<Runner>(
        &port, &input, ScriptPaths{(dir / "s.mwui").string(), (dir / "out").string(), false}, settings, 0);
  }

  // 16 ms in nanoseconds.
  static constexpr Instant kTickNs = 16'000'000;

  // now advances before the call, so the first tick reaches the runner at 16 ms. The nested flag
  // marks a tick that comes from inside a modal loop.
  void Tick(bool nested = false) {
    now += kTickNs;
    runner->OnTick(now, nested);
  }
  // Ticks until the runner has finished, at most `limit` ticks.
  void RunToEnd(int limit = 2000) {
    for (int i = 0; i < limit && !runner->Finished(); ++i) {
      Tick();
    }
  }
  // The raw text of each result line. There are none if no results file exists.
  std::vector<std::string> Lines() const {
    std::ifstream in(dir / "out" / "results.jsonl", std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
      lines.push_back(line);
    }
    return lines;
  }

  // folder is declared before dir because dir is built from it.
  TempFolder folder{"mwui-run"};
  std::filesystem::path dir{folder.Root()};
  FakePort port;
  FakeInput input;
  std::unique_ptr<Runner> runner;
  Instant now = 0;
};

// The step lines of a finished run (information and done lines left out).
inline std::vector<nlohmann::json> StepLines(const RunFixture& run) {
  std::vector<nlohmann::json> steps;
  for (const std::string& line : run.Lines()) {
    nlohmann::json parsed = nlohmann::json::parse(line);
    if (parsed.contains("step")) {
      steps.push_back(parsed);
    }
  }
  return steps;
}

} // namespace mwui::fakes
