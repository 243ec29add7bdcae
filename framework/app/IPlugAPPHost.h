#pragma once

// The standalone program's host: one running copy per user, the plug-in inside IPlugAPP, the settings
// file, the audio and MIDI devices, the main window with its menus and dialogs, the 20 ms idle tick, and
// the orderly way out (the audio torn down on a worker within kAudioTeardownLimit).

#include "framework/core/iplugbase.h"
#include <chrono>
#include <functional>
#include <memory>

namespace iplug {

// Creates the plug-in the program runs (under the program's own creation lock).
using PluginFactory = std::function<std::unique_ptr<Plugin>(const InstanceInfo&)>;

class IPlugAPPHost {
public:
  // The program's name: the settings folder, the lock file and the socket are named after it.
  static constexpr const char* kProgramName = "Tarragon";
  static constexpr std::chrono::milliseconds kIdleInterval{20};

  // Runs the program until its window is closed or Quit is chosen; the process exit code. Main thread.
  [[nodiscard]] static int Run(const PluginFactory& factory);
};

} // namespace iplug
