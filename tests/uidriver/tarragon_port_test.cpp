// The plug-in's port: against a plug-in without an editor, and end to end with the real editor in a headless
// window, driven by a script file whose results are checked line by line.
#include "uidriver/port/tarragon_port.h"

#include "editor/editor_hooks.h"
#include "engine/params.h"
#include "framework/graphics/editor_window.h"
#include "framework/graphics/igraphics.h"
#include "framework/platform/headless.h"
#include "framework/prompt/modal_process.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using nlohmann::json;

// Plays a script against the real editor in a headless window for `span` of the loop's time and returns the
// lines of its results file; `prepare` may set up the editor's graphics before the editor opens.
std::vector<json> PlayScript(const std::string& name, const std::string& script,
                             std::chrono::milliseconds span,
                             const std::function<void(iplug::IGraphics&)>& prepare = {}) {
  const TempFolder folder("mwui-port-" + name);
  const std::filesystem::path dir = folder.Root();
  std::ofstream(dir / (name + ".mwui")) << script;
  setenv("MWUI_SCRIPT", (dir / (name + ".mwui")).c_str(), 1);
  unsetenv("MWUI_OUT");
  mwui::ResetDriverStartedForTesting();
  TarragonEditorHooks hooks = MakeEditorHooks();
  hooks.startDriver = StartTarragonDriver;
  SetTarragonEditorHooks(std::move(hooks));
  {
    Tarragon plugin{iplug::InstanceInfo{}};
    platform::HeadlessSystem system;
    std::unique_ptr<iplug::IGraphics> graphics(plugin.MakeEditorGraphics());
    EXPECT_NE(graphics, nullptr);
    EXPECT_TRUE(graphics && plugin.LayoutEditor(*graphics));
    auto window = graphics ? iplug::igraphics::EditorWindow::Open(*graphics, system, {}) : nullptr;
    EXPECT_NE(window, nullptr);
    if (window) {
      if (prepare) {
        prepare(*graphics);
      }
      window->Show();
      plugin.AttachEditor(*graphics, *graphics);
      EXPECT_TRUE(plugin.HasDriver());
      system.Loop().AdvanceBy(span);
      plugin.DetachEditor();
      EXPECT_FALSE(plugin.HasDriver());
    }
  }
  SetTarragonEditorHooks({});
  unsetenv("MWUI_SCRIPT");
  std::ifstream in(dir / (name + ".out") / "results.jsonl");
  std::vector<json> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(json::parse(line));
  }
  return lines;
}

TEST(TarragonPort, NameKeysTextAndSurfacesWithoutAnEditor) {
  EXPECT_EQ(ParamNameKey("PERF WAH POS"), "PERFWAHPOS");
  EXPECT_EQ(ParamNameKey("TWIN CUTOFF A"), "TWINCUTOFFA");
  EXPECT_EQ(ParamNameKey(""), "");
  const auto surfaces = ListSurfaces();
  ASSERT_EQ(surfaces.size(), 12u);
  EXPECT_EQ(surfaces[0], "back");
  EXPECT_EQ(surfaces[1], "flavor-cream");
  EXPECT_EQ(surfaces[11], "flavor-chip");

  Tarragon plugin{iplug::InstanceInfo{}};
  TarragonMWUIPort port(plugin, plugin.gestureLog);
  EXPECT_EQ(port.ParamCount(), 42);
  EXPECT_EQ(port.ParamIndex("PINGSENSE"), fe::kParamPingSense);
  EXPECT_EQ(port.ParamIndex("pingsense"), -1);
  EXPECT_EQ(port.ParamName(fe::kParamTwinCutoffA), "TWINCUTOFFA");
  mwui::Rect rect;
  std::string detail;
  EXPECT_FALSE(port.Locate(mwui::Selector{mwui::kSelectorParam, "CUTOFF", 1}, rect, detail));
  EXPECT_EQ(detail, "(no editor)");
  EXPECT_EQ(port.SetSurface("back", true), "no editor");
  std::string text;
  EXPECT_FALSE(port.GetTextEntry(rect, text));
  EXPECT_FALSE(port.CanQuit());
  EXPECT_EQ(port.GetGestureLog(), &plugin.gestureLog);
}

TEST(TarragonPort, ScriptAgainstTheHeadlessEditor) {
  const std::vector<json> lines = PlayScript("editor",
                                             "expect-visible id:tr-flip\n"
                                             "expect-visible param:CUTOFF\n"
                                             "expect-hidden param:PERFXY\n"
                                             "expect-hidden knob:nothing#2\n"
                                             "snapshot\n"
                                             "drag param:CUTOFF 0 40\n"
                                             "expect-gesture\n"
                                             "expect-param CUTOFF changed\n"
                                             "open flavor-twin\n"
                                             "expect-param FLAVOR == 0.7\n"
                                             "open flavor-twin\n"
                                             "close flavor-twin\n"
                                             "open back\n"
                                             "expect-hidden param:CUTOFF\n"
                                             "close back\n"
                                             "expect-visible \"knob:cutoff A\"\n"
                                             "click knob:nothing\n",
                                             std::chrono::milliseconds(6000));
  ASSERT_EQ(lines.size(), 19u);
  const std::vector<std::pair<json, std::string>> expected{
      {true, ""},
      {true, ""},
      {true, ""},
      {true, ""},
      {true, "42 params"},
      {true, ""},
      {true, "begins=1 ends=1 sends=20 param=CUTOFF"},
      {true, ""},
      {true, ""},
      {true, "FLAVOR=0.7000"},
      {true, ""},
      {json(), "skip: unsupported surface 'flavor-twin' on linux"},
      {true, ""},
      {true, ""},
      {true, ""},
      {true, ""},
      {false, ""},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const json& line = lines[i + 1];
    EXPECT_EQ(line["ok"], expected[i].first) << line.dump();
    if (!expected[i].second.empty()) {
      EXPECT_EQ(line["detail"], expected[i].second) << line.dump();
    }
  }
  EXPECT_EQ(lines[8]["detail"].get<std::string>().substr(0, 9), "CUTOFF 0.") << lines[8].dump();
  EXPECT_EQ(lines[17]["detail"].get<std::string>().rfind("no-match knob:nothing; visible: ", 0), 0u);
  EXPECT_EQ(lines[18]["done"], true);
}

// "Save preset..." opens the chooser from inside the menu step; the chooser stays open, so the nested ticks
// cancel it once the step is older than the step timeout, the step fails for it, and the run goes on.
TEST(TarragonPort, AChooserOpenedByAMenuStepIsCancelledAtTheStepTimeoutAndTheRunGoesOn) {
  int pid = 0;
  setenv("MWUI_STEP_TIMEOUT", "1", 1);
  const std::vector<json> lines =
      PlayScript("save", "click id:tr-preset-name\nmenu \"Save preset...\"\nmark after\n",
                 std::chrono::milliseconds(4000), [&pid](iplug::IGraphics& graphics) {
                   // A chooser nobody answers (it gives up by itself after 5 s, so a stalled run still ends).
                   graphics.SetFileChooser([](const platform::FilePromptRequest&) {
                     return std::vector<std::string>{"sleep", "5"};
                   });
                   // The chooser runs beside the loop: its process id is noted while it is open.
                   graphics.GetWindow()->Loop().AddTimer(std::chrono::milliseconds(1), [&pid] {
                     for (platform::TopLevel* t : platform::WindowRegistry::Instance().List()) {
                       if (const auto* prompt = dynamic_cast<platform::ModalProcess*>(t)) {
                         pid = prompt->ProcessId();
                       }
                     }
                   });
                 });
  unsetenv("MWUI_STEP_TIMEOUT");
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1]["ok"], true) << lines[1].dump();
  EXPECT_EQ(lines[2]["ok"], false) << lines[2].dump();
  EXPECT_EQ(lines[2]["detail"], "a modal dialog stayed open; cancelled after the step timeout");
  EXPECT_GE(lines[2]["ms"].get<int>(), 1000);
  EXPECT_EQ(lines[3]["ok"], true) << "the run goes on: " << lines[3].dump();
  EXPECT_EQ(lines[4]["done"], true);
  EXPECT_EQ(lines[4]["failed"], 1);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(kill(pid, 0), -1) << "the chooser process is gone";
}

// Pointer steps that follow each other press the same centre within moments: each press is a single
// press, so the second drag moves the knob on instead of resetting it as a double click would.
TEST(TarragonPort, PointerStepsInARowAreSinglePresses) {
  const std::vector<json> lines = PlayScript("drags",
                                             "expect-param PEAK == 0.35\n"
                                             "drag knob:peak 0 60\n"
                                             "drag knob:peak 0 60\n"
                                             "expect-param PEAK == 0.55\n"
                                             "drag knob:mix 0 -60\n"
                                             "drag knob:mix 0 -60\n"
                                             "expect-param MIX == 0.8\n",
                                             std::chrono::milliseconds(4000));
  ASSERT_EQ(lines.size(), 9u);
  for (std::size_t i = 1; i < 8; ++i) {
    EXPECT_EQ(lines[i]["ok"], true) << lines[i].dump();
  }
  EXPECT_EQ(lines[4]["detail"], "PEAK=0.5500");
  EXPECT_EQ(lines[7]["detail"], "MIX=0.8000");
}

} // namespace
