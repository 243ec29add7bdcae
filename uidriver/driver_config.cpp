#include "uidriver/driver_config.h"

#include "uidriver/linux_driver.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <locale.h>
#include <sys/stat.h>

namespace mwui {

namespace {

// Plain flag: every reader and writer is on the UI thread.
bool gDriverStarted = false;

bool IsValidSlug(const std::string& slug) {
  if (slug.empty()) {
    return false;
  }
  for (const char c : slug) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) {
      return false;
    }
  }
  return true;
}

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The script path with the extension of its file name replaced by ".out" (a leading point of the file
// name does not begin an extension).
std::string DefaultOutDir(const std::string& script) {
  const std::size_t slash = script.find_last_of('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = script.find_last_of('.');
  if (dot != std::string::npos && dot > nameStart) {
    return script.substr(0, dot) + ".out";
  }
  return script + ".out";
}

} // namespace

std::string ReadEnvUtf8(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value != nullptr ? std::string(value) : std::string{};
}

std::string TriggerFolder(const EnvReader& env) {
  std::string dataHome = env("XDG_DATA_HOME");
  if (dataHome.empty() || dataHome[0] != '/') {
    const std::string home = env("HOME");
    if (home.empty() || home[0] != '/') {
      return {};
    }
    dataHome = (std::filesystem::path(home) / ".local" / "share").string();
  }
  return (std::filesystem::path(dataHome) / "MarbleWorks" / "ui-test").string();
}

std::string TriggerPath(const std::string& slug, const EnvReader& env) {
  if (!IsValidSlug(slug)) {
    return {};
  }
  const std::string folder = TriggerFolder(env);
  if (folder.empty()) {
    return {};
  }
  return (std::filesystem::path(folder) / (slug + ".mwui")).string();
}

bool WantsDriver(const DriverConfig& config, const EnvReader& env) {
  if (!env("MWUI_SCRIPT").empty()) {
    return true;
  }
  const std::string trigger = TriggerPath(config.slug, env);
  return !trigger.empty() && IsRegularFile(trigger);
}

bool ResolveDriverConfig(const DriverConfig& config, const EnvReader& env, ScriptPaths& paths) {
  if (const std::string script = env("MWUI_SCRIPT"); !script.empty()) {
    const std::string out = env("MWUI_OUT");
    paths = ScriptPaths{script, out.empty() ? DefaultOutDir(script) : out, false};
    return true;
  }
  const std::string trigger = TriggerPath(config.slug, env);
  if (trigger.empty()) {
    return false;
  }
  // rename() replaces an older taken file atomically and fails when another process claimed the trigger.
  const std::string taken = trigger + ".taken";
  if (std::rename(trigger.c_str(), taken.c_str()) != 0) {
    return false;
  }
  paths = ScriptPaths{taken, (std::filesystem::path(TriggerFolder(env)) / "out").string(), true};
  return true;
}

double StepTimeoutFrom(const EnvReader& env) {
  const std::string text = env("MWUI_STEP_TIMEOUT");
  return ChooseStepTimeout(text.empty() ? nullptr : text.c_str()).seconds;
}

StepTimeoutChoice ChooseStepTimeout(const char* text) {
  StepTimeoutChoice choice;
  if (text == nullptr) {
    return choice;
  }
  // strtod's reading (leading blanks, the longest number at the start, hexadecimal too) in the classic
  // locale, whatever the process locale says the decimal point is.
  static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  const double value =
      text[0] == '\0' || classic == static_cast<locale_t>(nullptr) ? 0.0 : strtod_l(text, nullptr, classic);
  if (std::isfinite(value) && value > 0.0) {
    choice.seconds = value;
    return choice;
  }
  choice.notice = "MWUI: MWUI_STEP_TIMEOUT=\"" + std::string(text) +
                  "\" is not a positive finite number of seconds; the step timeout is 10 s";
  return choice;
}

bool IsDriverWanted(const DriverConfig& config) {
  return !gDriverStarted && WantsDriver(config, ReadEnvUtf8);
}

std::unique_ptr<Driver> StartDriver(const DriverConfig& config, platform::Window* window,
                                    std::unique_ptr<Port> port) {
  if (!IsDriverWanted(config) || port == nullptr || window == nullptr) {
    return nullptr;
  }
  ScriptPaths paths;
  if (!ResolveDriverConfig(config, ReadEnvUtf8, paths)) {
    return nullptr;
  }
  gDriverStarted = true;
  RunnerSettings settings;
  settings.surfaces = config.surfaces;
  // getenv, not ReadEnvUtf8: a variable set to nothing is a mistake worth a word, unlike an unset one.
  const StepTimeoutChoice timeout = ChooseStepTimeout(std::getenv("MWUI_STEP_TIMEOUT"));
  if (!timeout.notice.empty()) {
    std::fprintf(stderr, "%s\n", timeout.notice.c_str());
  }
  settings.stepTimeoutSec = timeout.seconds;
  return std::make_unique<LinuxDriver>(config, *window, std::move(port), std::move(paths),
                                       std::move(settings));
}

void ResetDriverStartedForTesting() {
  gDriverStarted = false;
}

} // namespace mwui
