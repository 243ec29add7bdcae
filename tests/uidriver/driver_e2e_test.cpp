// The driver on a headless window: a script from MWUI_SCRIPT runs on the window's loop, its input reaches
// the window as events, nested modal loops keep ticking without starting steps, and real mouse input is
// kept out while the script runs.
#include "runner_fakes.h"
#include "uidriver/driver_config.h"
#include "uidriver/linux_driver.h"

#include "framework/platform/headless.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>

namespace mwui {
namespace {

using nlohmann::json;

// Runs the real driver against a headless window and a fake port: it writes the script, starts the
// driver and records every window event as a line of text that the tests compare.
class DriverRun {
public:
  // MWUI_OUT and MWUI_STEP_TIMEOUT are cleared so the outer environment cannot move the results or
  // change the timeout. The started flag is reset because only one driver may start per process.
  // The window is realized and shown before StartDriver, and the first test expects the
  // information line to say the window is visible.
  explicit DriverRun(const std::string& script) {
    std::ofstream(dir / "smoke.mwui", std::ios::binary) << script;
    setenv("MWUI_SCRIPT", (dir / "smoke.mwui").c_str(), 1);
    unsetenv("MWUI_OUT");
    unsetenv("MWUI_STEP_TIMEOUT");
    ResetDriverStartedForTesting();
    window = system.CreateWindow(platform::WindowOptions{});
    EXPECT_TRUE(window->Realize());
    window->Show();
    // Every event is recorded as text unless Describe calls it "other". onEvent then lets a test
    // act inside the delivery, for example by running a modal loop or destroying the driver.
    window->SetHandler([this](const platform::Event& e) {
      if (const std::string text = Describe(e); text != "other") {
        events.push_back(text);
      }
      if (onEvent) {
        onEvent(e);
      }
      return true;
    });
    // The port's ownership moves into the driver, so the raw pointer kept here is usable only
    // while driver holds it.
    auto portOwned = std::make_unique<fakes::FakePort>();
    port = portOwned.get();
    // The runner aims at a control's middle: {10,20,30,40} gives 20,30, and the scale of 2 turns
    // that into the 40,60 seen in the events.
    port->controls = {{"CUTOFF", "", {10, 20, 30, 40}}};
    // The scale callback reads the field each time it is called, so a later change to scale
    // reaches the driver.
    driver = StartDriver(DriverConfig{"tilted-rake", {"back"}, [this] { return scale; }}, window.get(),
                         std::move(portOwned));
  }
  // MWUI_SCRIPT is unset so that later tests, such as the one with no script, do not find this
  // run's script.
  ~DriverRun() { unsetenv("MWUI_SCRIPT"); }

  // Coordinates are cut to whole numbers. A move with the left button held is reported as "drag".
  // Any type not listed gives "other", which the handler drops.
  static std::string Describe(const platform::Event& e) {
    const auto xy = std::to_string(static_cast<int>(e.x)) + "," + std::to_string(static_cast<int>(e.y));
    switch (e.type) {
    case platform::EventType::MouseDown:
      return "down " + std::to_string(static_cast<int>(e.button)) + " " + xy + " x" +
             std::to_string(e.clicks);
    case platform::EventType::MouseUp:
      return "up " + xy;
    case platform::EventType::MouseMove:
      return std::string(e.mods.leftButton ? "drag " : "move ") + xy;
    case platform::EventType::Wheel:
      return "wheel " + xy + " " + std::to_string(e.wheelDy);
    case platform::EventType::KeyDown:
      return "keydown " + std::to_string(e.vk) + (e.mods.ctrl ? " ctrl" : "") + " '" + e.utf8 + "'";
    case platform::EventType::KeyUp:
      return "keyup " + std::to_string(e.vk);
    case platform::EventType::Char:
      return "char " + e.utf8;
    case platform::EventType::Close:
      return "close";
    default:
      return "other";
    }
  }

  // MWUI_OUT is unset, so results are read from smoke.out beside the script. A missing file gives
  // an empty vector. A line that is not JSON makes json::parse throw.
  std::vector<json> Lines() const {
    std::ifstream in(dir / "smoke.out" / "results.jsonl", std::ios::binary);
    std::vector<json> lines;
    for (std::string line; std::getline(in, line);) {
      lines.push_back(json::parse(line));
    }
    return lines;
  }

  // Members are declared in this order because dir is built from folder. Destruction runs in
  // reverse, so the driver goes before the window and the headless system.
  TempFolder folder{"mwui-e2e"};
  std::filesystem::path dir{folder.Root()};
  platform::HeadlessSystem system;
  std::unique_ptr<platform::Window> window;
  fakes::FakePort* port = nullptr;
  std::unique_ptr<Driver> driver;
  std::vector<std::string> events;
  std::function<void(const platform::Event&)> onEvent;
  float scale = 2.f;
};

TEST(DriverEndToEnd, ScriptRunsOnTheWindowLoopAndItsInputArrivesScaled) {
  DriverRun run(
      "click knob:CUTOFF\nwheel knob:CUTOFF 1\nkey ctrl+a\nkey shift+b\nkey escape\ntype \xC3\xA9!\n");
  ASSERT_NE(run.driver, nullptr);
  run.port->entryOpen = true;
  // This press is sent before the loop has run any step, while the driver is already dropping real
  // mouse input.
  platform::Event real;
  real.type = platform::EventType::MouseDown;
  run.window->Send(real);
  EXPECT_TRUE(run.events.empty()) << "real mouse input is swallowed during the run";
  // A driver already started in this process means no second one is wanted.
  EXPECT_FALSE(IsDriverWanted(DriverConfig{"tilted-rake", {}, {}})) << "one driver per process";
  run.system.Loop().AdvanceBy(std::chrono::milliseconds(3000));
  const auto lines = run.Lines();
  // Eight lines: the information line, six steps and the done line.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0]["info"]["platform"], "linux");
  EXPECT_EQ(lines[0]["info"]["trigger"], "env");
  EXPECT_EQ(lines[0]["info"]["realMouse"], "dropped");
  EXPECT_EQ(lines[0]["info"]["windowVisible"], true);
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    EXPECT_EQ(lines[i]["ok"], true) << lines[i].dump();
  }
  // lines[3] is the "key ctrl+a" step, which reports its detail.
  EXPECT_EQ(lines[3]["detail"], "to editor");
  EXPECT_EQ(lines[7]["done"], true);
  EXPECT_EQ(lines[7]["passed"], 6);
  // A click gives a move, a press and a release. A wheel step moves first. ctrl+a sends no char
  // event. shift+b sends 'B' and a char. escape carries empty text. type sends one char per
  // character.
  const std::vector<std::string> expected{
      "move 40,60",          "down 0 40,60 x1", "up 40,60",       "move 40,60", "wheel 40,60 1.000000",
      "keydown 65 ctrl 'a'", "keyup 65",        "keydown 66 'B'", "char B",     "keyup 66",
      "keydown 27 ''",       "keyup 27",        "char \xC3\xA9",  "char !"};
  EXPECT_EQ(run.events, expected);
  EXPECT_FALSE(IsDroppingRealMouse());
  run.window->Send(real);
  // A default-constructed event is described with button -1, position 0,0 and one click.
  EXPECT_EQ(run.events.back(), "down -1 0,0 x1") << "real mouse input passes again after the run";
}

// A key whose bytes are not UTF-8 is sent as the replacement character U+FFFD, as the system converts
// such text; the first character of a key that begins well-formed is kept.
TEST(DriverEndToEnd, KeyThatIsNotUtf8GoesAsTheReplacementCharacter) {
  // The first three keys are ill-formed from their first byte. The fourth begins with a
  // well-formed character followed by a stray byte, and only that character is sent.
  DriverRun run("key \xFF\nkey shift+\xC3\nkey \xED\xA0\x80\nkey \xC3\xA9\x80\n");
  ASSERT_NE(run.driver, nullptr);
  run.port->entryOpen = true;
  run.system.Loop().AdvanceBy(std::chrono::milliseconds(3000));
  const auto lines = run.Lines();
  // Six lines: the information line, four key steps and the done line.
  ASSERT_EQ(lines.size(), 6u);
  for (std::size_t i = 1; i <= 4; ++i) {
    EXPECT_EQ(lines[i]["ok"], true) << lines[i].dump();
    EXPECT_EQ(lines[i]["detail"], "to editor") << lines[i].dump();
  }
  const std::string replacement = "char \xEF\xBF\xBD";
  EXPECT_EQ(run.events, (std::vector<std::string>{replacement, replacement, replacement, "char \xC3\xA9"}));
}

TEST(DriverEndToEnd, NestedModalLoopsTickWithoutStartingSteps) {
  DriverRun run("click knob:CUTOFF\nmark after\n");
  ASSERT_NE(run.driver, nullptr);
  bool inModal = false;
  std::size_t linesDuringModal = 0;
  // Only the first press opens a 500 ms modal loop on the window loop. The lines are counted while
  // the loop is still inside that delivery.
  run.onEvent = [&](const platform::Event& e) {
    if (e.type == platform::EventType::MouseDown && !inModal) {
      inModal = true;
      const auto until = run.system.Loop().Now() + std::chrono::milliseconds(500);
      static_cast<void>(run.system.Loop().RunModal([&] { return run.system.Loop().Now() >= until; }));
      linesDuringModal = run.Lines().size();
    }
  };
  run.system.Loop().AdvanceBy(std::chrono::milliseconds(3000));
  EXPECT_EQ(linesDuringModal, 1u) << "only the information line while the click's modal loop ran";
  const auto lines = run.Lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1]["ok"], true);
  // The click step's time includes the 500 ms spent in the modal loop.
  EXPECT_GE(lines[1]["ms"].get<int>(), 500);
  // The ticks inside the modal loop must not replay the click.
  EXPECT_EQ(std::count(run.events.begin(), run.events.end(), "down 0 40,60 x1"), 1);
}

TEST(DriverEndToEnd, ClosingTheEditorInsideATickLeavesNoDoneLine) {
  DriverRun run("click knob:CUTOFF\nmark never\n");
  ASSERT_NE(run.driver, nullptr);
  run.onEvent = [&](const platform::Event& e) {
    if (e.type == platform::EventType::MouseDown) {
      // The driver is destroyed from inside its own injected press, during a tick.
      run.driver.reset();
    }
  };
  run.system.Loop().AdvanceBy(std::chrono::milliseconds(3000));
  // Only the information line remains: neither the click step nor a done line is written.
  EXPECT_EQ(run.Lines().size(), 1u);
  EXPECT_EQ(run.events, (std::vector<std::string>{"move 40,60", "down 0 40,60 x1"}))
      << "the injection stops once the host is closed";
}

TEST(DriverEndToEnd, NoScriptNoDriver) {
  ResetDriverStartedForTesting();
  unsetenv("MWUI_SCRIPT");
  // HOME points at an empty folder and XDG_DATA_HOME is unset, so the environment names no script
  // location besides the missing MWUI_SCRIPT.
  const TempFolder home("mwui-nohome");
  setenv("HOME", home.Root().c_str(), 1);
  unsetenv("XDG_DATA_HOME");
  platform::HeadlessSystem system;
  auto window = system.CreateWindow(platform::WindowOptions{});
  EXPECT_EQ(
      StartDriver(DriverConfig{"tilted-rake", {}, {}}, window.get(), std::make_unique<fakes::FakePort>()),
      nullptr);
}

// A step timeout that the driver does not use is said on standard error with the one in force, so a
// mistyped value does not quietly leave a prompt open for 10 s; a used or an unset one says nothing.
TEST(DriverEndToEnd, AStepTimeoutItCannotUseIsReportedOnStandardError) {
  const TempFolder folder("mwui-timeout");
  std::ofstream(folder.Path("s.mwui")) << "mark a\n";
  setenv("MWUI_SCRIPT", folder.Path("s.mwui").c_str(), 1);
  // Each pair is the value of MWUI_STEP_TIMEOUT and whether a warning is expected. "2.5", "5s" and
  // "1e300" count as used; nullptr stands for the variable being unset.
  const std::vector<std::pair<const char*, bool>> cases{
      {"abc", true},   {"0", true},    {"-1", true},  {"nan", true},    {"inf", true},   {"", true},
      {"1e999", true}, {"2.5", false}, {"5s", false}, {"1e300", false}, {nullptr, false}};
  for (const auto& [text, reported] : cases) {
    SCOPED_TRACE(text == nullptr ? "(unset)" : text);
    if (text != nullptr) {
      setenv("MWUI_STEP_TIMEOUT", text, 1);
    } else {
      unsetenv("MWUI_STEP_TIMEOUT");
    }
    // The flag is reset each pass, since otherwise the second StartDriver in this process would be
    // refused.
    ResetDriverStartedForTesting();
    platform::HeadlessSystem system;
    auto window = system.CreateWindow(platform::WindowOptions{});
    ASSERT_TRUE(window->Realize());
    // Standard error is captured only around StartDriver, so the check sees just what starting the
    // driver says.
    testing::internal::CaptureStderr();
    auto driver =
        StartDriver(DriverConfig{"tilted-rake", {}, {}}, window.get(), std::make_unique<fakes::FakePort>());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(driver, nullptr);
    if (reported) {
      EXPECT_NE(said.find("MWUI_STEP_TIMEOUT=\"" + std::string(text) + "\""), std::string::npos) << said;
      EXPECT_NE(said.find("the step timeout is 10 s"), std::string::npos) << said;
    } else {
      EXPECT_EQ(said, "");
    }
  }
  // Both variables are cleared so that they do not leak into other tests.
  unsetenv("MWUI_STEP_TIMEOUT");
  unsetenv("MWUI_SCRIPT");
}

} // namespace
} // namespace mwui
