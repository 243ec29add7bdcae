#pragma once

// Command line of tarragon-render: input and output file, parameters by name, notes at given times.

#include "engine/params.h"

#include <array>
#include <string>
#include <vector>

namespace render {

struct NoteEvent {
  double startSeconds = 0.0;
  int note = 60;
  int velocity = 100; // MIDI velocity 1..127
  double lengthSeconds = 0.0;
};

struct RenderRequest {
  std::string inputPath;
  std::string outputPath;
  std::array<double, fe::kParamCount> params{}; // every value, defaults where none was given
  std::vector<NoteEvent> notes;
};

struct ParseResult {
  bool ok = false;
  std::string error; // one line saying what was wrong, when not ok
  RenderRequest request;
};

[[nodiscard]] ParseResult ParseArguments(const std::vector<std::string>& args);
[[nodiscard]] const char* UsageText();

} // namespace render
