// The result lines: one per completed step, one for a script that cannot be read or parsed, and the done
// line with the counters. Every line is flushed as soon as it is written.
#include "uidriver/runner.h"

#include "uidriver/stdout_echo.h"

namespace mwui {

// Seconds since the runner was built, with two decimals: an instant 1.5 s after t0 gives "1.50".
std::string Runner::SecondsSinceStart(Instant instant) const {
  return FormatFixed(MillisecondsBetween(t0, instant) / 1e3, 2);
}

// Each line is flushed so a reader of the file sees it at once; the echo still goes out when the
// file could not be opened or Finish has closed it.
void Runner::WriteResultLine(const std::string& line) {
  if (resultsFile != nullptr) {
    std::fwrite(line.data(), 1, line.size(), resultsFile);
    std::fflush(resultsFile);
  }
  if (settings.echo) {
    EchoToStandardOutput("MWUI " + line);
  }
}

// "i" is the step's 1-based index and "line" its script line; kFailAndStop and any unknown code
// count as failures, a skip writes null and prefixes its detail, and "ms" runs from stepStart.
void Runner::RecordStepResult(std::size_t index, const StepResult& result, Instant instant) {
  const Step& step = scriptSteps[index];
  std::string line = "{\"t\":" + SecondsSinceStart(instant) + ",\"i\":" + std::to_string(index + 1) +
                     ",\"line\":" + std::to_string(step.line) + ",\"step\":" + JsonQuote(step.raw);
  std::string detail = result.detail;
  switch (result.code) {
  case kPass:
    ++passedCount;
    line += ",\"ok\":true";
    break;
  case kSkip:
    ++skippedCount;
    line += ",\"ok\":null";
    detail = "skip: " + result.detail;
    break;
  default:
    ++failedCount;
    line += ",\"ok\":false";
    break;
  }
  line += ",\"ms\":" + std::to_string(RoundToInt32(MillisecondsBetween(stepStart, instant)));
  if (!detail.empty()) {
    line += ",\"detail\":" + JsonQuote(detail);
  }
  line += "}\n";
  WriteResultLine(line);
}

// "i" 0 marks a script that never ran, and the time comes from tickNow because no step started.
void Runner::RecordLoadFailure(std::int32_t line, const std::string& step, const std::string& detail) {
  ++failedCount;
  WriteResultLine("{\"t\":" + SecondsSinceStart(tickNow) + ",\"i\":0,\"line\":" + std::to_string(line) +
                  ",\"step\":" + JsonQuote(step) + ",\"ok\":false,\"detail\":" + JsonQuote(detail) + "}\n");
}

// Only the first call writes the done line; closing the file leaves any later line to the echo
// alone.
void Runner::Finish() {
  if (finished) {
    return;
  }
  finished = true;
  WriteResultLine(
      "{\"t\":" + SecondsSinceStart(tickNow) + ",\"done\":true,\"passed\":" + std::to_string(passedCount) +
      ",\"failed\":" + std::to_string(failedCount) + ",\"skipped\":" + std::to_string(skippedCount) + "}\n");
  if (resultsFile != nullptr) {
    std::fclose(resultsFile);
    resultsFile = nullptr;
  }
}

} // namespace mwui
