// The runner's record, its tick entry and state machine, and the loading of the script.
#include "uidriver/runner.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace mwui {

namespace {

// Opens the results file for writing, truncating it. Only a regular file is taken: the open does not
// wait for a FIFO's reader (a FIFO without one fails at once, one with a reader is refused), links are
// not followed, and an advisory lock tells other writers that the file is taken while the run lasts.
// Null, with the reason in `why`, when the file cannot be taken.
std::FILE* OpenResultsFile(const std::string& path, std::string& why) {
  const int fd =
      open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW, 0644);
  struct stat info {};
  if (fd < 0) {
    const int error = errno;
    // A FIFO, a link or a folder fails with an errno that would not say what is in the way.
    why = lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) ? "not a regular file"
                                                                    : std::generic_category().message(error);
    return nullptr;
  }
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    why = "not a regular file";
    return nullptr;
  }
  static_cast<void>(flock(fd, LOCK_EX | LOCK_NB));
  std::FILE* file = ftruncate(fd, 0) == 0 ? fdopen(fd, "wb") : nullptr;
  if (file == nullptr) {
    why = std::generic_category().message(errno);
    close(fd);
  }
  return file;
}

// Reads a regular file of at most kMaxScriptBytes; false for anything else.
bool ReadScriptFile(const std::string& path, std::string& text) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  struct stat info {};
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxScriptBytes;
  text.clear();
  char buffer[4096];
  while (ok) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    text.append(buffer, static_cast<std::size_t>(got));
    ok = text.size() <= static_cast<std::size_t>(kMaxScriptBytes);
  }
  close(fd);
  return ok;
}

} // namespace

double MillisecondsBetween(Instant from, Instant to) {
  return (static_cast<double>(to) - static_cast<double>(from)) / 1e6;
}

Runner::Runner(Port* portIn, Input* inputIn, ScriptPaths pathsIn, RunnerSettings settingsIn, Instant start)
    : port(portIn), input(inputIn), paths(std::move(pathsIn)), settings(std::move(settingsIn)), t0(start),
      loadAt(AddSeconds(start, settings.startDelaySec)), lastTick(start), tickNow(start) {
  std::error_code folderError;
  std::filesystem::create_directories(paths.outDir, folderError);
  const std::string resultsPath = (std::filesystem::path(paths.outDir) / "results.jsonl").string();
  std::string why;
  resultsFile = OpenResultsFile(resultsPath, why);
  if (resultsFile == nullptr) {
    // Whoever waits for the file would otherwise find nothing and no reason.
    if (folderError) {
      why = "cannot create the folder '" + paths.outDir + "': " + folderError.message();
    }
    std::fprintf(stderr, "MWUI: cannot write the results to '%s' (%s); the run goes on without them\n",
                 resultsPath.c_str(), why.c_str());
  }
  std::string line = "{\"info\":{\"stage\":\"driver-started\",\"platform\":" + JsonQuote(settings.platform);
  line += paths.fromFile ? ",\"trigger\":\"file\"" : ",\"trigger\":\"env\"";
  if (const std::string environment = input->EnvironmentJson(); !environment.empty()) {
    line += "," + environment;
  }
  line += "}}\n";
  WriteResultLine(line);
}

Runner::~Runner() {
  if (resultsFile != nullptr) {
    std::fclose(resultsFile);
  }
}

void Runner::OnTick(Instant nowIn, bool nested) {
  tickNow = nowIn;
  if (loaded && !finished) {
    maxGapMs = std::max(maxGapMs, MillisecondsBetween(lastTick, nowIn));
  }
  lastTick = nowIn;
  if (finished) {
    return;
  }
  if (nested) {
    if (currentStep < 0) {
      return;
    }
    if (input->IsNativeMenuOpen()) {
      HandleNestedMenu(nowIn);
      return;
    }
    if (!modalCancelled && MillisecondsBetween(stepStart, nowIn) / 1e3 > settings.stepTimeoutSec) {
      modalCancelled = true;
      input->CancelModals();
    }
    return;
  }
  if (loaded) {
    Tick(nowIn);
  } else if (nowIn >= loadAt) {
    loaded = true;
    LoadScript();
    lastTick = nowIn;
    maxGapMs = 0.0;
  }
}

void Runner::Tick(Instant nowIn) {
  if (currentStep < 0) {
    if (nextStep >= scriptSteps.size()) {
      Finish();
      return;
    }
    if (input->IsNativeMenuOpen() && scriptSteps[nextStep].kind != kStepMenu && !menuCancelledBeforeStep) {
      menuCancelledBeforeStep = true;
      input->CancelNativeMenu();
      return;
    }
    menuCancelledBeforeStep = false;
    const std::size_t index = nextStep;
    ++nextStep;
    StartStep(index, nowIn);
    return;
  }
  // A prompt the step opened answers later, from the loop: the step runs on until it is closed, or until
  // it outlives the step timeout and is cancelled (once; one that stays open then no longer holds it).
  if (!modalCancelled && input->IsModalOpen()) {
    if (MillisecondsBetween(stepStart, nowIn) / 1e3 > settings.stepTimeoutSec) {
      modalCancelled = true;
      input->CancelModals();
    }
    return;
  }
  switch (waitState) {
  case kWaitUntil:
    if (nowIn >= deadline) {
      CompleteStep(StepResult{}, nowIn);
    }
    break;
  case kWaitSettle:
    TickSettle(nowIn);
    break;
  case kWaitMenu:
  case kWaitMenuClose:
    HandleMenuStep(nowIn);
    break;
  case kWaitSecondClick:
    if (nowIn >= deadline) {
      const std::int32_t index = currentStep;
      const float cx = (target.left + target.right) * 0.5f;
      const float cy = (target.top + target.bottom) * 0.5f;
      input->ButtonDown(kButtonLeft, cx, cy, 2);
      if (Interrupted(index)) {
        return;
      }
      input->ButtonUp(kButtonLeft, cx, cy, 2);
      if (Interrupted(index)) {
        return;
      }
      BeginSettle(nowIn, StepResult{}, kSettleNone);
    }
    break;
  case kWaitNestedMenu:
    BeginSettle(nowIn, StepResult(pending), kSettleNone);
    break;
  default:
    break;
  }
}

void Runner::TickSettle(Instant nowIn) {
  const Step& step = scriptSteps[static_cast<std::size_t>(currentStep)];
  if (input->IsNativeMenuOpen() && IsInputStep(step.kind) && step.kind != kStepMenu) {
    CheckOpenedMenu(nowIn);
    return;
  }
  if (nowIn >= settleEnd) {
    bool met = true;
    if (settleCondition == kSettleGesturesBalanced) {
      const GestureCounts counts = ReadGestureCounts();
      met = static_cast<std::int64_t>(counts.begins) - gestureSnapshot.begins ==
            static_cast<std::int64_t>(counts.ends) - gestureSnapshot.ends;
    } else if (settleCondition == kSettleTextEntryClosed) {
      Rect entry;
      std::string text;
      met = !port->GetTextEntry(entry, text);
    }
    if (met) {
      CompleteStep(StepResult(pending), nowIn);
      return;
    }
  }
  if (nowIn >= deadline) {
    CompleteStep(StepResult(pending), nowIn);
  }
}

void Runner::LoadScript() {
  std::string text;
  if (!ReadScriptFile(paths.script, text)) {
    RecordLoadFailure(0, "load " + paths.script, "cannot read script");
    Finish();
    return;
  }
  if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    text.erase(0, 3);
  }
  Script script = ParseScript(text, settings.surfaces);
  if (!script.ok) {
    RecordLoadFailure(script.errorLine, "parse", script.errorText);
    Finish();
    return;
  }
  scriptSteps = std::move(script.steps);
  port->OnScriptLoaded();
}

bool Runner::Interrupted(std::int32_t stepIndex) {
  return input->IsHostClosed() || currentStep != stepIndex;
}

Runner::GestureCounts Runner::ReadGestureCounts() {
  const iplug::GestureLog* log = port->GetGestureLog();
  if (log == nullptr) {
    return GestureCounts{0, 0, 0, -1};
  }
  return GestureCounts{log->begins, log->ends, log->sends, log->lastSentParam};
}

} // namespace mwui
