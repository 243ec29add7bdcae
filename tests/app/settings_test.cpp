#include "framework/app/settings.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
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
