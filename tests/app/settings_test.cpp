#include "framework/app/settings.h"
#include "framework/app/teardown.h"

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace iplug {
namespace {

namespace fs = std::filesystem;

class SettingsFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("tarragon-settings-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    folder = (root / "config" / "Tarragon").string();
  }
  void TearDown() override { fs::remove_all(root); }

  fs::path root;
  std::string folder;
};

AppSettings Unusual() {
  AppSettings s;
  s.audio.driverType = "ALSA";
  s.audio.inputDevice = "hw:Card=2 Line In";
  s.audio.outputDevice = "Speakers = main";
  s.audio.inputChannel = 3;
  s.audio.outputChannel = 5;
  s.audio.bufferSize = 128;
  s.audio.sampleRate = 96000;
  s.midi.inputDevice = "Keys:port 0";
  s.midi.outputDevice = "Synth";
  s.midi.inputChannel = 16;
  s.midi.outputChannel = 2;
  return s;
}

TEST_F(SettingsFileTest, SavedSettingsReadBackIdenticalAndCreateTheFolder) {
  const AppSettings saved = Unusual();
  ASSERT_TRUE(SaveSettings(folder, saved));
  EXPECT_TRUE(fs::is_regular_file(folder + "/settings.ini"));
  EXPECT_FALSE(fs::exists(folder + "/settings.ini.writing"));
  EXPECT_EQ(LoadSettings(folder), saved);

  // A second save replaces the first.
  ASSERT_TRUE(SaveSettings(folder, AppSettings{}));
  EXPECT_EQ(LoadSettings(folder), AppSettings{});
}

TEST_F(SettingsFileTest, MissingUnreadableOrOversizedFilesGiveDefaults) {
  EXPECT_EQ(LoadSettings(folder), AppSettings{}); // no folder at all

  fs::create_directories(folder + "/settings.ini"); // a folder where the file should be
  EXPECT_EQ(LoadSettings(folder), AppSettings{});
  fs::remove_all(folder + "/settings.ini");

  ASSERT_EQ(::mkfifo((folder + "/settings.ini").c_str(), 0600), 0); // must not block
  EXPECT_EQ(LoadSettings(folder), AppSettings{});
  fs::remove(folder + "/settings.ini");

  {
    std::ofstream big(folder + "/settings.ini");
    big << "[audio]\nbuffer_size = 128\n" << std::string(kMaxSettingsBytes, ';');
  }
  EXPECT_EQ(LoadSettings(folder).audio.bufferSize, 512);
}

// A settings.ini kept elsewhere and linked in (as dotfile managers do) is read through the link, and a
// save replaces the file it leads to, leaving the link; what a link leads to is held to the same guards
// as the file itself.
TEST_F(SettingsFileTest, ALinkToARegularFileIsReadAndSavedThroughWhileOtherLinksAreNot) {
  const fs::path kept = root / "dotfiles" / "settings.ini";
  const std::string name = folder + "/settings.ini";
  const struct {
    const char* label;
    std::function<void()> arrange;
    bool readsSaved; // the first load sees what was written beforehand
    bool staysLink;  // the save leaves the link in place
    bool leadsToFifo = false;
  } cases[] = {
      {"a plain file", [&] { ASSERT_TRUE(SaveSettings(folder, Unusual())); }, true, false},
      {"a link to a regular file",
       [&] {
         std::ofstream(kept) << FormatSettings(Unusual());
         fs::create_symlink(kept, name);
       },
       true, true},
      {"a relative link to a regular file",
       [&] {
         std::ofstream(kept) << FormatSettings(Unusual());
         fs::create_symlink(fs::path("../../dotfiles/settings.ini"), name);
       },
       true, true},
      {"a link to a FIFO",
       [&] {
         ASSERT_EQ(::mkfifo(kept.c_str(), 0600), 0);
         fs::create_symlink(kept, name);
       },
       false, false, true},
      {"a link to a device", [&] { fs::create_symlink("/dev/zero", name); }, false, false},
      {"a link to a file too large to be settings",
       [&] {
         std::ofstream(kept) << FormatSettings(Unusual()) << std::string(kMaxSettingsBytes, ';');
         fs::create_symlink(kept, name);
       },
       false, true},
      {"a dangling link", [&] { fs::create_symlink(kept, name); }, false, false},
  };
  for (const auto& c : cases) {
    fs::remove_all(root);
    ASSERT_TRUE(MakeFolders(folder));
    fs::create_directories(kept.parent_path());
    c.arrange();
    auto loaded = std::make_shared<AppSettings>();
    const std::string where = folder;
    ASSERT_TRUE(RunWithTimeLimit([loaded, where] { *loaded = LoadSettings(where); }, std::chrono::seconds(5)))
        << c.label << ": the load hung";
    EXPECT_EQ(*loaded, c.readsSaved ? Unusual() : AppSettings{}) << c.label;

    AppSettings changed = Unusual();
    changed.audio.bufferSize = 64;
    ASSERT_TRUE(SaveSettings(folder, changed)) << c.label;
    EXPECT_EQ(LoadSettings(folder), changed) << c.label;
    EXPECT_EQ(fs::is_symlink(name), c.staysLink) << c.label;
    if (c.staysLink) {
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(kept))) << c.label;
      std::string keptText(fs::file_size(kept), '\0');
      std::ifstream(kept).read(keptText.data(), static_cast<std::streamsize>(keptText.size()));
      EXPECT_EQ(ParseSettings(keptText), changed) << c.label << ": the linked file holds the save";
      EXPECT_FALSE(fs::exists(kept.string() + ".writing")) << c.label;
    } else {
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name))) << c.label;
    }
    EXPECT_EQ(fs::is_fifo(kept), c.leadsToFifo) << c.label << ": the FIFO a link led to is left alone";
  }
}

// What stands under the temporary name (left by a crash, or planted) is neither waited on nor written
// through: the save replaces it with a file of its own.
TEST_F(SettingsFileTest, WhateverStandsAtTheTemporaryNameNeitherBlocksTheSaveNorIsWrittenThrough) {
  const std::string temporary = folder + "/settings.ini.writing";
  const fs::path victim = root / "victim";
  const struct {
    const char* label;
    std::function<void()> plant;
  } cases[] = {
      {"a FIFO without a reader", [&] { ASSERT_EQ(::mkfifo(temporary.c_str(), 0600), 0); }},
      {"a link to another file", [&] { fs::create_symlink(victim, temporary); }},
      {"half a file from an interrupted save", [&] { std::ofstream(temporary) << "[audio]\ndri"; }},
  };
  for (const auto& c : cases) {
    fs::remove_all(root);
    ASSERT_TRUE(MakeFolders(folder));
    std::ofstream(victim) << "keep me";
    c.plant();
    auto saved = std::make_shared<std::atomic<bool>>(false);
    const std::string where = folder;
    const bool returned =
        RunWithTimeLimit([saved, where] { saved->store(static_cast<bool>(SaveSettings(where, Unusual()))); },
                         std::chrono::seconds(5));
    if (!returned) {
      // Free the stuck writer by opening the FIFO's other end until it is done, so the test can end.
      const int release = ::open(temporary.c_str(), O_RDONLY | O_NONBLOCK);
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      ::close(release);
    }
    EXPECT_TRUE(returned) << c.label;
    EXPECT_TRUE(saved->load()) << c.label;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder + "/settings.ini"))) << c.label;
    EXPECT_EQ(LoadSettings(folder), Unusual()) << c.label;
    EXPECT_FALSE(fs::exists(fs::symlink_status(temporary))) << c.label;
    std::string victimText;
    std::getline(std::ifstream(victim), victimText);
    EXPECT_EQ(victimText, "keep me") << c.label;
  }
}

TEST_F(SettingsFileTest, SaveFailsWithoutTouchingAnythingWhenTheFolderCannotBeMade) {
  fs::create_directories(root);
  std::ofstream(root / "blocker") << "x";
  EXPECT_FALSE(SaveSettings((root / "blocker" / "Tarragon").string(), Unusual()));
}

TEST(SettingsParse, MalformedLinesAndValuesKeepTheirDefaults) {
  const AppSettings s = ParseSettings("garbage without equals\n"
                                      "driver = ALSA\n" // outside any section
                                      "[audio]\r\n"
                                      "  driver =  PulseAudio  \r\n"
                                      "buffer_size = 12x\n"
                                      "sample_rate = -48000\n"
                                      "input_channel = 0\n"
                                      "output_channel = 99999999999999999999\n"
                                      "unknown = 1\n"
                                      "[video]\n"
                                      "sample_rate = 96000\n"
                                      "[midi]\n"
                                      "input_channel = 17\n"
                                      "output_channel = 3\n"
                                      "; input_device = commented\n"
                                      "input_device = a = b\n");
  AppSettings expected;
  expected.audio.driverType = "PulseAudio";
  expected.midi.outputChannel = 3;
  expected.midi.inputDevice = "a = b";
  EXPECT_EQ(s, expected);
}

TEST(SettingsParse, LineBreaksInNamesCannotInjectKeys) {
  AppSettings s;
  s.audio.outputDevice = "evil\nsample_rate = 8000";
  const AppSettings back = ParseSettings(FormatSettings(s));
  EXPECT_EQ(back.audio.sampleRate, 48000);
  EXPECT_EQ(back.audio.outputDevice, "evil sample_rate = 8000");
}

TEST(SettingsFolderTest, FollowsXdgThenHomeAndNeverARelativePath) {
  struct Case {
    const char* xdg;
    const char* home;
    std::optional<std::string> folder;
  };
  const Case cases[] = {
      {"/x/cfg", "/home/u", "/x/cfg/Tarragon"},
      {"relative/cfg", "/home/u", "/home/u/.config/Tarragon"},
      {"", "/home/u", "/home/u/.config/Tarragon"},
      {nullptr, "/home/u", "/home/u/.config/Tarragon"},
      {nullptr, "", std::nullopt},
      {nullptr, "home", std::nullopt},
      {nullptr, nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SettingsFolder(c.xdg, c.home, "Tarragon"), c.folder)
        << (c.xdg ? c.xdg : "(null)") << " " << (c.home ? c.home : "(null)");
  }
}

} // namespace
} // namespace iplug
