#pragma once

// The standalone program's device choice and the settings.ini file that keeps it between runs. The file
// has two sections, [audio] and [midi], of "key = value" lines; whatever is missing, unknown or malformed
// keeps its default, so a damaged file never stops the program from starting.

#include <optional>
#include <string>

namespace iplug {

struct AudioSettings {
  std::string driverType = "JACK"; // one of the driver type names (see audio_apis.h)
  std::string inputDevice;         // device name; empty: the driver's default
  std::string outputDevice;
  int inputChannel = 1;  // first channel of the input pair, counted from 1
  int outputChannel = 1; // first channel of the output pair, counted from 1
  int bufferSize = 512;  // frames
  int sampleRate = 48000;

  bool operator==(const AudioSettings&) const = default;
};

struct MidiSettings {
  std::string inputDevice; // port name; empty: a port of our own that others connect to
  std::string outputDevice;
  int inputChannel = 0; // 0: all channels, else 1..16
  int outputChannel = 0;

  bool operator==(const MidiSettings&) const = default;
};

struct AppSettings {
  AudioSettings audio;
  MidiSettings midi;

  bool operator==(const AppSettings&) const = default;
};

// Settings files larger than this are not read (defaults are used).
inline constexpr long kMaxSettingsBytes = 64 * 1024;

// The folder that holds settings.ini: "$XDG_CONFIG_HOME/<program>" when XDG_CONFIG_HOME is set and
// absolute, else "$HOME/.config/<program>" when HOME is set and absolute, else none. Any thread.
[[nodiscard]] std::optional<std::string> SettingsFolder(const char* xdgConfigHome, const char* home,
                                                        const std::string& program);

// Creates the folder and every missing folder above it (mode 0700); true when it exists afterwards.
// UI thread.
[[nodiscard]] bool MakeFolders(const std::string& folder);

// Settings from the text of a settings file; every key that is missing or unusable keeps its default.
// Any thread.
[[nodiscard]] AppSettings ParseSettings(const std::string& text);
// The text of a settings file. Any thread.
[[nodiscard]] std::string FormatSettings(const AppSettings& settings);

// What reading settings.ini gave. A file that stands there but cannot be read (a link that leads nowhere
// or in a loop, a FIFO, a device or a folder, a file over kMaxSettingsBytes, one the user may not read)
// is refused: the defaults apply, and the user must hear why, since a save will not replace it.
struct SettingsRead {
  AppSettings settings;
  std::string refusal; // why the file was refused; empty when it was read or there is none
};

// Reads folder/settings.ini, or the regular file it links to; the defaults when there is none or it is
// refused. UI thread.
[[nodiscard]] SettingsRead LoadSettings(const std::string& folder);
// The settings file in its folder. Any thread.
[[nodiscard]] std::string SettingsFilePath(const std::string& folder);

// What became of a save: why it failed, empty when the file was written.
struct SettingsSaveResult {
  std::string failure;
  explicit operator bool() const { return failure.empty(); }
};

// Writes folder/settings.ini (creating the folder) through a temporary file that then replaces it; when
// any step fails the old file is left as it was. A file that reading would refuse is not replaced (the
// save fails), since it may be the user's own thing behind the name. A settings.ini that links to a
// regular file stays a link: the file it leads to is replaced instead. A file that is replaced keeps its
// mode; a new one is readable by its owner alone. UI thread.
[[nodiscard]] SettingsSaveResult SaveSettings(const std::string& folder, const AppSettings& settings);

} // namespace iplug
