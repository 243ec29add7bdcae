// Where a run's script and results live, and the settings the step runner works with.
#pragma once

#include <string>
#include <vector>

namespace mwui {

// Paths are the file system's bytes (UTF-8 in practice).
struct ScriptPaths {
  std::string script;
  std::string outDir;
  bool fromFile = false; // true for a trigger file, false for the environment
};

struct RunnerSettings {
  std::vector<std::string> surfaces;
  double stepTimeoutSec = 10.0;
  double startDelaySec = 1.5;
  std::string platform = "linux";
  bool echo = true;
};

} // namespace mwui
