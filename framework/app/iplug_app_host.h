#pragma once

// The standalone program's host: one running copy per user, the plug-in inside IPlugAPP, the settings
// file, the audio and MIDI devices, the main window with its menus and dialogs, the idle work (AppIdle),
// and the orderly way out (the audio torn down on a worker within kAudioTeardownLimit).

#include "framework/core/iplugbase.h"
#include <functional>
#include <memory>
#include <string>

namespace iplug {

// Creates the plug-in the program runs (under the program's own creation lock).
using PluginFactory = std::function<std::unique_ptr<Plugin>(const InstanceInfo&)>;

// What the host knows of the program it runs, given by the program's entry point.
struct AppConfig {
  // The main window's title, the audio and MIDI clients, the settings folder, the lock file and the
  // socket are named after it, and the program's messages on standard error start with it.
  std::string programName;
};

class IPlugAPPHost {
public:
  // Runs the program until its window is closed or Quit is chosen; the process exit code. Main thread.
  [[nodiscard]] static int Run(const AppConfig& config, const PluginFactory& factory);
};

} // namespace iplug
