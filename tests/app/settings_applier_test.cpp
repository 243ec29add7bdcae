// What the standalone program tells about its settings and its audio: the main window's title says when
// there is no audio, and settings that cannot be kept come back as a message naming the file and why.
#include "framework/app/main_window.h"
#include "framework/app/settings_applier.h"
#include "framework/platform/headless.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>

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

  SettingsApplier Applier(std::optional<std::string> folder, SettingsRead read = {}) {
    SettingsApplier applier(std::move(read), std::move(folder), "Probe", [this](const AppSettings& s) {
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

// A settings file that cannot be read is told at start, in a message over the window and in one line on
// standard error, both naming the file and why; the defaults apply, and saving them later leaves the file.
TEST_F(Standalone, ASettingsFileThatCannotBeReadIsToldAtStartAndLeftAsItIs) {
  const fs::path folder = root / "config" / "Probe";
  const fs::path name = folder / "settings.ini";
  const fs::path kept = root / "dotfiles" / "settings.ini";
  const struct {
    const char* label;
    std::function<void()> arrange;
    const char* reason;
  } cases[] = {
      {"a link to a FIFO",
       [&] {
         ASSERT_EQ(::mkfifo(kept.c_str(), 0600), 0);
         fs::create_symlink(kept, name);
       },
       "Not a regular file"},
      {"a link loop",
       [&] {
         fs::create_symlink(name, kept);
         fs::create_symlink(kept, name);
       },
       "Too many levels of symbolic links"},
  };
  std::vector<std::string> told;
  window->EditorGraphics().SetMessageBoxCommand([&told](const platform::MessageRequest& request) {
    told.push_back(request.text);
    return std::vector<std::string>{"true"};
  });
  for (const auto& c : cases) {
    fs::remove_all(root / "config");
    fs::remove_all(root / "dotfiles");
    fs::create_directories(folder);
    fs::create_directories(kept.parent_path());
    c.arrange();
    told.clear();
    SettingsApplier applier = Applier(folder.string(), LoadSettings(folder.string()));
    EXPECT_EQ(applier.Settings(), AppSettings{}) << c.label;
    ::testing::internal::CaptureStderr();
    applier.StartOnce();
    applier.StartOnce();
    const std::string errors = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(told.size(), 1u) << c.label;
    for (const std::string& said : {told.front(), errors}) {
      EXPECT_NE(said.find(name.string()), std::string::npos) << c.label << ": " << said;
      EXPECT_NE(said.find(c.reason), std::string::npos) << c.label << ": " << said;
    }
    EXPECT_EQ(errors.rfind("Probe: ", 0), 0u) << c.label << ": " << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << c.label << ": " << errors;

    const std::string problem = applier.Apply(AppSettings{});
    EXPECT_NE(problem.find(name.string()), std::string::npos) << c.label << ": " << problem;
    EXPECT_NE(problem.find(c.reason), std::string::npos) << c.label << ": " << problem;
    EXPECT_TRUE(fs::is_symlink(name)) << c.label << ": the link is left";
  }
}

} // namespace
} // namespace iplug
