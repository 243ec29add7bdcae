/*
 * Starts audio from the held settings and reports the outcome. Start calls the start callback and
 * sets the window title, using the stopped wording while mLost is set. StartOnce runs it only the
 * first time, then tells of a refused settings file once. Apply replaces the settings, restarts
 * audio and saves them. AudioLost sets mLost.
 */
#include "framework/app/settings_applier.h"

#include <cstdio>
#include <utility>

#include "framework/app/main_window.h"

namespace iplug {

namespace {

constexpr const char* kNoDevice = "no audio output device could be opened";

} // namespace

SettingsApplier::SettingsApplier(SettingsRead read, std::optional<std::string> folder, std::string program,
                                 AudioStart start)
    : mSettings(std::move(read.settings)), mRefusal(std::move(read.refusal)), mFolder(std::move(folder)),
      mProgram(std::move(program)), mStart(std::move(start)) {}

void SettingsApplier::Start() {
  mStarted = true;
  const bool running = mStart(mSettings);
  if (mWindow != nullptr) {
    // After a loss the title keeps saying that audio stopped until it runs again.
    if (mLost) {
      mWindow->ShowAudioStopped(running ? "" : kNoDevice);
    } else {
      mWindow->ShowNoAudio(running ? "" : kNoDevice);
    }
  }
  // Cleared only by a start that runs, so a failed start after a loss keeps the stopped wording
  // for the next start.
  mLost = mLost && !running;
}

void SettingsApplier::StartOnce() {
  if (mStarted) {
    return;
  }
  Start();
  // Without a folder there is no file path to name, so the refusal is not told.
  if (!mRefusal.empty() && mFolder) {
    const std::string message = "The settings could not be read from " + SettingsFilePath(*mFolder) + ": " +
                                mRefusal + ". The defaults apply; the file is left as it is.";
    std::fprintf(stderr, "%s: %s\n", mProgram.c_str(), message.c_str());
    if (mWindow != nullptr) {
      mWindow->EditorGraphics().ShowMessageBox(message, "Settings", igraphics::EMsgBoxType::OK);
    }
    mRefusal.clear();
  }
}

std::string SettingsApplier::Apply(const AppSettings& chosen) {
  // The settings apply and audio restarts even when the save below fails.
  mSettings = chosen;
  Start();
  std::string problem;
  if (!mFolder) {
    problem = "The settings cannot be kept for the next start: neither XDG_CONFIG_HOME nor HOME names a "
              "folder for them. They apply until the program closes.";
  } else if (const SettingsSaveResult saved = SaveSettings(*mFolder, mSettings); !saved) {
    problem = "The settings could not be saved in " + SettingsFilePath(*mFolder) + ": " + saved.failure +
              ". They apply until the program closes.";
  }
  if (!problem.empty()) {
    std::fprintf(stderr, "%s: %s\n", mProgram.c_str(), problem.c_str());
  }
  return problem;
}

void SettingsApplier::AudioLost(const std::string& why) {
  mLost = true;
  if (mWindow != nullptr) {
    mWindow->ShowAudioStopped(why);
  }
}

} // namespace iplug
