// The gate of the automation driver: whether a run is wanted, where its script is and where its results
// go (from the environment or a one-shot trigger file), and the start of the driver on the editor's window.
// UI thread (the editor-open hook).
#pragma once

#include "uidriver/input.h"
#include "uidriver/port.h"
#include "uidriver/run_settings.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Window;
}

namespace mwui {

struct DriverConfig {
  std::string slug; // lower-case ASCII letters, digits and hyphens
  std::vector<std::string> surfaces;
  std::function<float()> uiScale; // port coordinates to the window's pixels
};

// Returns the variable's value, empty when it is unset or empty.
using EnvReader = std::function<std::string(const std::string&)>;

[[nodiscard]] std::string ReadEnvUtf8(const std::string& name);
// The trigger folder: <data home>/MarbleWorks/ui-test, where the data home is $XDG_DATA_HOME when it is
// absolute, else $HOME/.local/share when $HOME is absolute; empty without either.
[[nodiscard]] std::string TriggerFolder(const EnvReader& env);
[[nodiscard]] std::string TriggerPath(const std::string& slug, const EnvReader& env);
[[nodiscard]] bool WantsDriver(const DriverConfig& config, const EnvReader& env);
// Resolves the run; a trigger file is claimed by renaming it to "<name>.taken".
[[nodiscard]] bool ResolveDriverConfig(const DriverConfig& config, const EnvReader& env, ScriptPaths& paths);
// 10 s, or MWUI_STEP_TIMEOUT when its leading number is positive and finite.
[[nodiscard]] double StepTimeoutFrom(const EnvReader& env);

struct StepTimeoutChoice {
  double seconds = 10.0;
  std::string notice; // for standard error: the text was given but not used, and what is in force
};
// StepTimeoutFrom's rule for the variable's text, null when it is unset. A set variable that gives no
// timeout (empty included) gets a notice, so a mistyped value does not pass unseen.
[[nodiscard]] StepTimeoutChoice ChooseStepTimeout(const char* text);

// False once a driver has started in this process, else whether a run is asked for. Reads only the slug.
[[nodiscard]] bool IsDriverWanted(const DriverConfig& config);
// Starts the driver on the editor's window; the port always passes to this function and is destroyed when
// no driver starts.
[[nodiscard]] std::unique_ptr<Driver> StartDriver(const DriverConfig& config, platform::Window* window,
                                                  std::unique_ptr<Port> port);

// For tests: forget that a driver started in this process.
void ResetDriverStartedForTesting();

} // namespace mwui
