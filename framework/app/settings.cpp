#include "framework/app/settings.h"

#include "framework/core/replace_file.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace iplug {

namespace {

constexpr const char* kFileName = "settings.ini";

bool IsAbsolute(const char* path) {
  return path != nullptr && path[0] == '/';
}

std::string_view Trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) {
    return {};
  }
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

void ReadInt(std::string_view text, int low, int high, int& target) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc() && end == text.data() + text.size() && value >= low && value <= high) {
    target = value;
  }
}

// Names are kept to one line of printable text: a line break in a device name would split the file.
std::string OneLine(const std::string& text) {
  std::string out;
  for (const char c : text) {
    out += (c == '\n' || c == '\r') ? ' ' : c;
  }
  return out;
}

void ApplyAudioKey(std::string_view key, std::string_view value, AudioSettings& audio) {
  if (key == "driver") {
    audio.driverType = std::string(value);
  } else if (key == "input_device") {
    audio.inputDevice = std::string(value);
  } else if (key == "output_device") {
    audio.outputDevice = std::string(value);
  } else if (key == "input_channel") {
    ReadInt(value, 1, 1024, audio.inputChannel);
  } else if (key == "output_channel") {
    ReadInt(value, 1, 1024, audio.outputChannel);
  } else if (key == "buffer_size") {
    ReadInt(value, 16, 8192, audio.bufferSize);
  } else if (key == "sample_rate") {
    ReadInt(value, 8000, 384000, audio.sampleRate);
  }
}

void ApplyMidiKey(std::string_view key, std::string_view value, MidiSettings& midi) {
  if (key == "input_device") {
    midi.inputDevice = std::string(value);
  } else if (key == "output_device") {
    midi.outputDevice = std::string(value);
  } else if (key == "input_channel") {
    ReadInt(value, 0, 16, midi.inputChannel);
  } else if (key == "output_channel") {
    ReadInt(value, 0, 16, midi.outputChannel);
  }
}

// What stands at the settings file's name, and what reading it gave.
struct FileReading {
  bool present = false; // something stands at the name, if only a link that leads nowhere
  std::string refusal;  // why it cannot be read; empty when it was read, or nothing is there
  std::string text;
  bool linked = false; // the name is a link (to the regular file that was read, when not refused)
  mode_t mode = 0;     // the permission bits of the file that was read
};

std::string ErrorText(int error) {
  return std::strerror(error);
}

bool ReadAll(int fd, std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t got = ::read(fd, text.data() + done, text.size() - done);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      return false;
    }
    if (got == 0) {
      break; // shrunk since it was measured
    }
    done += static_cast<std::size_t>(got);
  }
  text.resize(done);
  return true;
}

// Only a regular file is opened, also at the end of a link (dotfile managers keep the file elsewhere): a
// FIFO or a device under the name must not hang or feed the program. Non-blocking, and checked again once
// open, for whatever replaced the file in between.
FileReading ReadSettingsFile(const std::string& path) {
  FileReading reading;
  struct stat entry {};
  if (::lstat(path.c_str(), &entry) != 0) {
    if (errno != ENOENT) {
      reading.present = true; // unknown, and so not to be written over
      reading.refusal = ErrorText(errno);
    }
    return reading;
  }
  reading.present = true;
  reading.linked = S_ISLNK(entry.st_mode);
  struct stat target {};
  if (::stat(path.c_str(), &target) != 0) {
    reading.refusal = reading.linked && errno == ENOENT ? "A link to a missing file" : ErrorText(errno);
    return reading;
  }
  const auto tooLarge = [] { return "Larger than " + std::to_string(kMaxSettingsBytes) + " bytes"; };
  if (S_ISDIR(target.st_mode)) {
    reading.refusal = ErrorText(EISDIR);
  } else if (!S_ISREG(target.st_mode)) {
    reading.refusal = "Not a regular file";
  } else if (target.st_size > kMaxSettingsBytes) {
    reading.refusal = tooLarge();
  }
  if (!reading.refusal.empty()) {
    return reading;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    reading.refusal = ErrorText(errno);
    return reading;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    reading.refusal = ErrorText(errno);
  } else if (!S_ISREG(info.st_mode)) {
    reading.refusal = "Not a regular file";
  } else if (info.st_size > kMaxSettingsBytes) {
    reading.refusal = tooLarge();
  } else {
    reading.text.resize(static_cast<std::size_t>(info.st_size));
    if (!ReadAll(fd, reading.text)) {
      reading.refusal = ErrorText(errno);
    }
    reading.mode = info.st_mode & 07777;
  }
  ::close(fd);
  return reading;
}

// Where a save goes: the file a link leads to (it was read, so it is regular), so the link stays where the
// user's dotfile manager put it; else the name itself.
std::string SaveTarget(const std::string& path, const FileReading& reading) {
  if (!reading.linked) {
    return path;
  }
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) {
    return path;
  }
  std::string result(resolved);
  std::free(resolved);
  return result;
}

} // namespace

bool MakeFolders(const std::string& folder) {
  // Every missing level: on a fresh account even the config folder itself may not exist yet.
  for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
       slash = folder.find('/', slash + 1)) {
    ::mkdir(folder.substr(0, slash).c_str(), 0700);
  }
  if (::mkdir(folder.c_str(), 0700) == 0) {
    return true;
  }
  struct stat info {};
  return errno == EEXIST && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<std::string> SettingsFolder(const char* xdgConfigHome, const char* home,
                                          const std::string& program) {
  if (IsAbsolute(xdgConfigHome)) {
    return std::string(xdgConfigHome) + "/" + program;
  }
  if (IsAbsolute(home)) {
    return std::string(home) + "/.config/" + program;
  }
  return std::nullopt;
}

AppSettings ParseSettings(const std::string& text) {
  AppSettings settings;
  enum class Section { None, Audio, Midi } section = Section::None;
  std::string_view rest(text);
  while (!rest.empty()) {
    const auto eol = rest.find('\n');
    const std::string_view line = Trim(rest.substr(0, eol));
    rest = eol == std::string_view::npos ? std::string_view{} : rest.substr(eol + 1);
    if (line.empty() || line.front() == ';' || line.front() == '#') {
      continue;
    }
    if (line.front() == '[') {
      section = line == "[audio]" ? Section::Audio : line == "[midi]" ? Section::Midi : Section::None;
      continue;
    }
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) {
      continue;
    }
    const std::string_view key = Trim(line.substr(0, eq));
    const std::string_view value = Trim(line.substr(eq + 1));
    if (section == Section::Audio) {
      ApplyAudioKey(key, value, settings.audio);
    } else if (section == Section::Midi) {
      ApplyMidiKey(key, value, settings.midi);
    }
  }
  return settings;
}

std::string FormatSettings(const AppSettings& s) {
  std::string out = "[audio]\n";
  out += "driver = " + OneLine(s.audio.driverType) + "\n";
  out += "input_device = " + OneLine(s.audio.inputDevice) + "\n";
  out += "output_device = " + OneLine(s.audio.outputDevice) + "\n";
  out += "input_channel = " + std::to_string(s.audio.inputChannel) + "\n";
  out += "output_channel = " + std::to_string(s.audio.outputChannel) + "\n";
  out += "buffer_size = " + std::to_string(s.audio.bufferSize) + "\n";
  out += "sample_rate = " + std::to_string(s.audio.sampleRate) + "\n";
  out += "\n[midi]\n";
  out += "input_device = " + OneLine(s.midi.inputDevice) + "\n";
  out += "output_device = " + OneLine(s.midi.outputDevice) + "\n";
  out += "input_channel = " + std::to_string(s.midi.inputChannel) + "\n";
  out += "output_channel = " + std::to_string(s.midi.outputChannel) + "\n";
  return out;
}

SettingsRead LoadSettings(const std::string& folder) {
  FileReading reading = ReadSettingsFile(SettingsFilePath(folder));
  if (!reading.refusal.empty()) {
    return {AppSettings{}, std::move(reading.refusal)};
  }
  return {ParseSettings(reading.text), {}};
}

std::string SettingsFilePath(const std::string& folder) {
  return folder + "/" + kFileName;
}

SettingsSaveResult SaveSettings(const std::string& folder, const AppSettings& settings) {
  if (!MakeFolders(folder)) {
    // A name in the way that is not a folder says EEXIST, which would tell the user nothing.
    return {ErrorText(errno == EEXIST ? ENOTDIR : (errno != 0 ? errno : EIO))};
  }
  const std::string path = SettingsFilePath(folder);
  const FileReading before = ReadSettingsFile(path);
  if (!before.refusal.empty()) {
    return {"it could not be read (" + before.refusal + "), so it is left as it is"};
  }
  const std::string target = SaveTarget(path, before);
  const std::string text = FormatSettings(settings);
  const mode_t mode = before.present ? before.mode : 0600;
  if (const int error =
          ReplaceFile(target, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), mode);
      error != 0) {
    return {ErrorText(error)};
  }
  // The umask may have taken bits from the mode the file had; the user gave it that mode.
  struct stat written {};
  if (before.present && ::stat(target.c_str(), &written) == 0 && (written.st_mode & 07777) != mode &&
      ::chmod(target.c_str(), mode) != 0) {
    return {ErrorText(errno)};
  }
  return {};
}

} // namespace iplug
