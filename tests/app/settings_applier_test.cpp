// What the standalone program tells about its settings and its audio: the main window's title says when
// there is no audio, and settings that cannot be kept come back as a message naming the file and why.
#include "framework/app/main_window.h"
#include "framework/app/settings_applier.h"
#include "framework/platform/headless.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace iplug {
namespace {

namespace fs = std::filesystem;

Config EditorSized() {
  Config c;
  c.plugHasUI = true;
  c.plugWidth = 300;
  c.plugHeight = 200;
  return c;
}

struct Standalone : ::testing::Test {
  void SetUp() override { ASSERT_NE(window, nullptr); }

  SettingsApplier Applier(std::optional<std::string> folder) {
    SettingsApplier applier(AppSettings{}, std::move(folder), "Probe", [this](const AppSettings& s) {
      started.push_back(s);
      return audioOpens;
    });
    applier.SetWindow(window.get());
    return applier;
  }
  std::string Title() const { return window->TopWindow().Title(); }

  TempFolder scratch{"tarragon-applier"};
  fs::path root = scratch.Root();
  platform::HeadlessSystem system;
  Plugin plug{InstanceInfo{"standalone"}, EditorSized()};
  std::unique_ptr<MainWindow> window = MainWindow::Open(system, plug, "Probe", MainWindow::Actions{});
  bool audioOpens = false;
  std::vector<AppSettings> started;
};

TEST_F(Standalone, TheTitleSaysWhenThereIsNoAudioUntilItRuns) {
  SettingsApplier applier = Applier(root.string());
  AppSettings chosen;
  chosen.audio.bufferSize = 256;
  enum class Act { Start, Apply, Lose };
  const struct {
    Act act;
    bool opens;
    const char* title;
  } steps[] = {
      {Act::Start, false, "Probe (no audio: no audio output device could be opened)"},
      {Act::Start, true, "Probe (no audio: no audio output device could be opened)"}, // starts only once
      {Act::Apply, false, "Probe (no audio: no audio output device could be opened)"},
      {Act::Apply, true, "Probe"},
      {Act::Lose, false, "Probe (audio stopped: the server went away)"},
      {Act::Apply, false, "Probe (audio stopped: no audio output device could be opened)"},
      {Act::Apply, true, "Probe"},
      {Act::Apply, false, "Probe (no audio: no audio output device could be opened)"},
  };
  int i = 0;
  for (const auto& step : steps) {
    audioOpens = step.opens;
    switch (step.act) {
    case Act::Start:
      applier.StartOnce();
      break;
    case Act::Apply:
      EXPECT_EQ(applier.Apply(chosen), "") << "step " << i;
      break;
    case Act::Lose:
      applier.AudioLost("the server went away");
      break;
    }
    EXPECT_EQ(Title(), step.title) << "step " << i;
    ++i;
  }
  EXPECT_EQ(started.size(), 6u);
  EXPECT_EQ(started.back(), chosen);
}

// The failures are real for any user, root included: a folder that cannot be made because a file stands
// in its way, and a settings file that is a folder.
TEST_F(Standalone, SettingsThatCannotBeSavedSayWhereAndWhyAndStillApply) {
  std::ofstream(root / "blocker") << "x";
  fs::create_directories(root / "taken" / "settings.ini");
  const struct {
    const char* name;
    fs::path folder;
    int error;
  } cases[] = {
      {"a file where the folder would be", root / "blocker" / "Probe", ENOTDIR},
      {"a folder named settings.ini", root / "taken", EISDIR},
  };
  for (const auto& c : cases) {
    audioOpens = true;
    SettingsApplier applier = Applier(c.folder.string());
    AppSettings chosen;
    chosen.audio.sampleRate = 96000;
    const std::string message = applier.Apply(chosen);
    EXPECT_NE(message.find((c.folder / "settings.ini").string()), std::string::npos)
        << c.name << ": " << message;
    EXPECT_NE(message.find(std::strerror(c.error)), std::string::npos) << c.name << ": " << message;
    EXPECT_EQ(applier.Settings(), chosen) << c.name << ": they apply all the same";
    EXPECT_EQ(started.back(), chosen) << c.name;
    EXPECT_EQ(Title(), "Probe") << c.name;
  }

  // Nowhere to keep them at all.
  SettingsApplier homeless = Applier(std::nullopt);
  EXPECT_NE(homeless.Apply(AppSettings{}).find("cannot be kept"), std::string::npos);

  // And where the file can be written, nothing is said.
  SettingsApplier fine = Applier((root / "config" / "Probe").string());
  EXPECT_EQ(fine.Apply(AppSettings{}), "");
  EXPECT_TRUE(fs::is_regular_file(root / "config" / "Probe" / "settings.ini"));
}

} // namespace
} // namespace iplug
