#pragma once

// What the standalone program does with its settings: it starts audio with them (once at start, and on
// OK or Apply in the Preferences), keeps the main window's title saying so while there is no audio, and
// keeps chosen settings in settings.ini. No failure stays on standard error alone: the title says when
// audio does not run, a settings file that could not be read is told in a message over the main window,
// and a save that fails comes back as a message for the user; both name the file and the reason. UI thread
// only.

#include <functional>
#include <optional>
#include <string>

#include "framework/app/settings.h"

namespace iplug {

class MainWindow;

class SettingsApplier {
public:
  // Starts audio with the settings; true when it runs.
  using AudioStart = std::function<bool(const AppSettings&)>;

  // read: what reading settings.ini gave; folder: where it is kept, none when there is no such place;
  // program: the name that starts the program's lines on standard error.
  SettingsApplier(SettingsRead read, std::optional<std::string> folder, std::string program,
                  AudioStart start);

  // The window whose title tells about audio; null: none (yet).
  void SetWindow(MainWindow* window) { mWindow = window; }
  [[nodiscard]] const AppSettings& Settings() const { return mSettings; }

  // Starts audio with the present settings unless something started it before; the first time, also
  // tells the user when the settings file was refused (on standard error and over the window).
  void StartOnce();
  // Settings chosen in the Preferences: starts audio with them and keeps them. The message for the user
  // when they could not be kept (they still apply until the program ends), else empty.
  [[nodiscard]] std::string Apply(const AppSettings& chosen);
  // The audio server went away: the title says so until audio runs again.
  void AudioLost(const std::string& why);

private:
  // Starts audio with the present settings; the title says whether it runs.
  void Start();

  AppSettings mSettings;
  std::string mRefusal; // why settings.ini could not be read at start; told once
  std::optional<std::string> mFolder;
  std::string mProgram;
  AudioStart mStart;
  MainWindow* mWindow = nullptr;
  bool mStarted = false;
  bool mLost = false; // since the last loss no start has brought audio back
};

} // namespace iplug
