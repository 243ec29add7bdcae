#include "framework/app/settings.h"
#include "framework/app/teardown.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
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
  EXPECT_EQ(LoadSettings(folder).settings, saved);
  EXPECT_EQ(LoadSettings(folder).refusal, "");

  // A second save replaces the first.
  ASSERT_TRUE(SaveSettings(folder, AppSettings{}));
  EXPECT_EQ(LoadSettings(folder).settings, AppSettings{});
}

std::string FileText(const fs::path& path) {
  std::string text(fs::file_size(path), '\0');
  std::ifstream(path).read(text.data(), static_cast<std::streamsize>(text.size()));
  return text;
}

// A missing file is a fresh start: the defaults, and nothing to tell. Whatever else stands at the name and
// cannot be read gives the defaults too, but says why, and a save leaves it as it is and says why.
TEST_F(SettingsFileTest, UnreadableFilesGiveDefaultsSayWhyAndAreNotReplacedBySaves) {
  const std::string name = folder + "/settings.ini";
  const struct {
    const char* label;
    std::function<void()> arrange; // nothing: no file at all
    const char* refusal;           // a part of what is told; null: read, nothing to tell
  } cases[] = {
      {"no file", [] {}, nullptr},
      {"a folder", [&] { fs::create_directories(name); }, "Is a directory"},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0); }, "Not a regular file"},
      {"a file too large to be settings",
       [&] { std::ofstream(name) << "[audio]\nbuffer_size = 128\n"
                                 << std::string(kMaxSettingsBytes, ';'); },
       "Larger than 65536 bytes"},
  };
  for (const auto& c : cases) {
    fs::remove_all(root);
    ASSERT_TRUE(MakeFolders(folder));
    c.arrange();
    const fs::file_status before = fs::symlink_status(name);
    const auto sizeBefore = fs::is_regular_file(before) ? fs::file_size(name) : 0;

    const SettingsRead read = LoadSettings(folder);
    EXPECT_EQ(read.settings, AppSettings{}) << c.label;
    const SettingsSaveResult saved = SaveSettings(folder, Unusual());
    if (c.refusal == nullptr) {
      EXPECT_EQ(read.refusal, "") << c.label;
      EXPECT_TRUE(saved) << c.label << ": " << saved.failure;
      EXPECT_EQ(LoadSettings(folder).settings, Unusual()) << c.label;
      continue;
    }
    EXPECT_NE(read.refusal.find(c.refusal), std::string::npos) << c.label << ": " << read.refusal;
    EXPECT_FALSE(saved) << c.label;
    EXPECT_NE(saved.failure.find(c.refusal), std::string::npos) << c.label << ": " << saved.failure;
    EXPECT_EQ(fs::symlink_status(name).type(), before.type()) << c.label << ": left as it was";
    if (fs::is_regular_file(before)) {
      EXPECT_EQ(fs::file_size(name), sizeBefore) << c.label << ": left as it was";
    }
  }
}

// A settings.ini kept elsewhere and linked in (as dotfile managers do) is read through the link, and a
// save replaces the file it leads to, leaving the link; what a link leads to is held to the same guards
// as the file itself, and a link that leads to anything but a readable regular file is left alone.
TEST_F(SettingsFileTest, ALinkToARegularFileIsReadAndSavedThroughWhileOtherLinksAreLeftAlone) {
  const fs::path kept = root / "dotfiles" / "settings.ini";
  const std::string name = folder + "/settings.ini";
  const struct {
    const char* label;
    std::function<void()> arrange;
    const char* refusal; // a part of what is told; null: read and saved through
    bool staysLink;      // the save leaves the link in place
  } cases[] = {
      {"a plain file", [&] { ASSERT_TRUE(SaveSettings(folder, Unusual())); }, nullptr, false},
      {"a link to a regular file",
       [&] {
         std::ofstream(kept) << FormatSettings(Unusual());
         fs::create_symlink(kept, name);
       },
       nullptr, true},
      {"a relative link to a regular file",
       [&] {
         std::ofstream(kept) << FormatSettings(Unusual());
         fs::create_symlink(fs::path("../../dotfiles/settings.ini"), name);
       },
       nullptr, true},
      {"a link to a FIFO",
       [&] {
         ASSERT_EQ(::mkfifo(kept.c_str(), 0600), 0);
         fs::create_symlink(kept, name);
       },
       "Not a regular file", true},
      {"a link to a device", [&] { fs::create_symlink("/dev/zero", name); }, "Not a regular file", true},
      {"a link to a file too large to be settings",
       [&] {
         std::ofstream(kept) << FormatSettings(Unusual()) << std::string(kMaxSettingsBytes, ';');
         fs::create_symlink(kept, name);
       },
       "Larger than 65536 bytes", true},
      {"a dangling link", [&] { fs::create_symlink(kept, name); }, "A link to a missing file", true},
      {"a link loop",
       [&] {
         fs::create_symlink(name, kept);
         fs::create_symlink(kept, name);
       },
       "Too many levels of symbolic links", true},
  };
  for (const auto& c : cases) {
    fs::remove_all(root);
    ASSERT_TRUE(MakeFolders(folder));
    fs::create_directories(kept.parent_path());
    c.arrange();
    const fs::file_status keptBefore = fs::symlink_status(kept);
    const std::string keptTextBefore = fs::is_regular_file(keptBefore) ? FileText(kept) : "";
    auto loaded = std::make_shared<SettingsRead>();
    const std::string where = folder;
    ASSERT_TRUE(RunWithTimeLimit([loaded, where] { *loaded = LoadSettings(where); }, std::chrono::seconds(5)))
        << c.label << ": the load hung";
    EXPECT_EQ(loaded->settings, c.refusal == nullptr ? Unusual() : AppSettings{}) << c.label;

    AppSettings changed = Unusual();
    changed.audio.bufferSize = 64;
    const SettingsSaveResult saved = SaveSettings(folder, changed);
    EXPECT_EQ(fs::is_symlink(name), c.staysLink) << c.label;
    if (c.refusal != nullptr) {
      EXPECT_NE(loaded->refusal.find(c.refusal), std::string::npos) << c.label << ": " << loaded->refusal;
      EXPECT_FALSE(saved) << c.label;
      EXPECT_NE(saved.failure.find(c.refusal), std::string::npos) << c.label << ": " << saved.failure;
      EXPECT_EQ(fs::symlink_status(kept).type(), keptBefore.type())
          << c.label << ": what it leads to is left";
      if (fs::is_regular_file(keptBefore)) {
        EXPECT_TRUE(FileText(kept) == keptTextBefore) << c.label << ": what it leads to is left";
      }
      continue;
    }
    EXPECT_EQ(loaded->refusal, "") << c.label;
    ASSERT_TRUE(saved) << c.label << ": " << saved.failure;
    EXPECT_EQ(LoadSettings(folder).settings, changed) << c.label;
    if (c.staysLink) {
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(kept))) << c.label;
      EXPECT_EQ(ParseSettings(FileText(kept)), changed) << c.label << ": the linked file holds the save";
      EXPECT_FALSE(fs::exists(kept.string() + ".writing")) << c.label;
    } else {
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name))) << c.label;
    }
  }
}

// The user's choice of who may read the file outlives a save, whatever the umask; a file of our own is
// readable by its owner alone.
TEST_F(SettingsFileTest, ASaveKeepsTheModeOfTheFileItReplaces) {
  const fs::path kept = root / "dotfiles" / "settings.ini";
  const std::string name = folder + "/settings.ini";
  const struct {
    const char* label;
    std::function<void()> arrange;
    fs::path file; // the file whose mode is checked
    fs::perms mode;
  } cases[] = {
      {"a new file", [] {}, name, fs::perms(0600)},
      {"a plain file readable by its group",
       [&] {
         std::ofstream(name) << FormatSettings(Unusual());
         fs::permissions(name, fs::perms(0640));
       },
       name, fs::perms(0640)},
      {"a linked file readable by all",
       [&] {
         std::ofstream(kept) << FormatSettings(Unusual());
         fs::permissions(kept, fs::perms(0644));
         fs::create_symlink(kept, name);
       },
       kept, fs::perms(0644)},
  };
  const mode_t umaskBefore = ::umask(077); // the tightest a user may have
  for (const auto& c : cases) {
    fs::remove_all(root);
    ASSERT_TRUE(MakeFolders(folder));
    fs::create_directories(kept.parent_path());
    c.arrange();
    EXPECT_TRUE(SaveSettings(folder, AppSettings{})) << c.label;
    EXPECT_EQ(LoadSettings(folder).settings, AppSettings{}) << c.label;
    EXPECT_EQ(fs::status(c.file).permissions(), c.mode) << c.label;
  }
  ::umask(umaskBefore);
}

// A file the user may not read is neither read nor replaced. Root reads every file, so as root the check
// runs in a child process that has become "nobody": the permissions then bind it as they bind a user.
TEST_F(SettingsFileTest, AFileTheUserMayNotReadIsToldAndNotReplaced) {
  const std::string name = folder + "/settings.ini";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
                             ::setresuid(65534, 65534, 65534) != 0)) {
      std::fprintf(stderr, "could not become nobody\n");
      std::_Exit(2);
    }
    bool ok = MakeFolders(folder);
    std::ofstream(name) << FormatSettings(Unusual());
    ok = ok && ::chmod(name.c_str(), 0) == 0;
    const SettingsRead read = LoadSettings(folder);
    const SettingsSaveResult saved = SaveSettings(folder, AppSettings{});
    std::fprintf(stderr, "read: '%s'; save: '%s'\n", read.refusal.c_str(), saved.failure.c_str());
    ok = ok && read.settings == AppSettings{} && read.refusal == std::strerror(EACCES) && !saved &&
         saved.failure.find(std::strerror(EACCES)) != std::string::npos;
    std::_Exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  fs::permissions(name, fs::perms(0600)); // for the check's own read
  EXPECT_EQ(FileText(name), FormatSettings(Unusual())) << "the file is left as it was";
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
    EXPECT_EQ(LoadSettings(folder).settings, Unusual()) << c.label;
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
