/*
 * Fills every parameter with its spec default, then walks the arguments in order: "--note" takes
 * the next argument as time:note:velocity:length, any other word of more than one character
 * starting with '-' is refused, NAME=value sets a parameter after finding it in the spec table and
 * checking its range, and anything else is a file. Exactly two files must remain, the input then
 * the output. The first error ends parsing, and the result then carries only that message. The
 * helpers return an empty optional on failure.
 */
#include "tools/render/render_args.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>

namespace render {

namespace {

// Names compare without regard to case, and '_' stands for the space in names like "KEY TRACK",
// so that parameters can be given on a shell command line without quoting.
std::string NormalisedName(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  for (const char c : name) {
    // For example "key_track" becomes "KEY TRACK"; the cast to unsigned char keeps toupper defined
    // for bytes above 127.
    out.push_back(c == '_' ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  return out;
}

std::optional<double> ParseNumber(const std::string& text) {
  // strtod would skip leading blanks silently, so text beginning with one is refused here.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text.front())) != 0) {
    return std::nullopt;
  }
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // The whole text must be consumed, so "1.5x" fails; ERANGE refuses out-of-range values, and
  // isfinite refuses "inf" and "nan", which strtod accepts.
  if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<int> ParseInteger(const std::string& text) {
  const std::optional<double> value = ParseNumber(text);
  // Whole numbers up to 1e6 in size only, so the cast to int cannot overflow: "60.0" gives 60, and
  // "60.5" is refused.
  if (!value || *value != std::floor(*value) || std::fabs(*value) > 1e6) {
    return std::nullopt;
  }
  return static_cast<int>(*value);
}

std::optional<int> FindParam(const std::string& name) {
  const std::string wanted = NormalisedName(name);
  for (int id = 0; id < fe::kParamCount; ++id) {
    // The comparison is exact, so a spec name matches only if it is itself upper case with spaces.
    if (wanted == fe::kParamSpecs[static_cast<std::size_t>(id)].name) {
      return id;
    }
  }
  return std::nullopt;
}

// FLAVOR and SOURCE also take their value names (FLAVOR=COMB, SOURCE=WAVE).
template <std::size_t N>
std::optional<double> FindValueName(const std::array<const char*, N>& names, const std::string& text) {
  const std::string wanted = NormalisedName(text);
  for (std::size_t i = 0; i < N; ++i) {
    if (wanted == names[i]) {
      // The value is the name's index: the second name gives 1.0.
      return static_cast<double>(i);
    }
  }
  return std::nullopt;
}

std::optional<double> ParseParamValue(int id, const std::string& text) {
  if (id == fe::kParamFlavor) {
    // A value name is tried first; if none matches, the text is read as a number, so a plain index
    // also works.
    if (auto named = FindValueName(fe::kFlavorNames, text)) {
      return named;
    }
  }
  if (id == fe::kParamSource) {
    if (auto named = FindValueName(fe::kSourceNames, text)) {
      return named;
    }
  }
  return ParseNumber(text);
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream stream(text);
  while (std::getline(stream, part, separator)) {
    parts.push_back(part);
  }
  // getline drops an empty last field, so it is added back: "1:60:100:" gives four parts and fails
  // on the empty length rather than on the count.
  if (!text.empty() && text.back() == separator) {
    parts.emplace_back();
  }
  return parts;
}

std::optional<NoteEvent> ParseNote(const std::string& text, std::string& error) {
  const std::vector<std::string> parts = Split(text, ':');
  if (parts.size() != 4) {
    error = "note '" + text + "' must be time:note:velocity:length";
    return std::nullopt;
  }
  const std::optional<double> start = ParseNumber(parts[0]);
  const std::optional<int> note = ParseInteger(parts[1]);
  const std::optional<int> velocity = ParseInteger(parts[2]);
  const std::optional<double> length = ParseNumber(parts[3]);
  // The checks run in order and keep only the first failure's message; a velocity of 0 is refused.
  if (!start || *start < 0.0) {
    error = "note '" + text + "': the time must be a number of seconds >= 0";
  } else if (!note || *note < 0 || *note > 127) {
    error = "note '" + text + "': the note must be an integer 0..127";
  } else if (!velocity || *velocity < 1 || *velocity > 127) {
    error = "note '" + text + "': the velocity must be an integer 1..127";
  } else if (!length || *length <= 0.0) {
    error = "note '" + text + "': the length must be a number of seconds > 0";
  } else {
    return NoteEvent{*start, *note, *velocity, *length};
  }
  return std::nullopt;
}

// ok stays false, and the request keeps its defaults.
ParseResult Failure(std::string error) {
  ParseResult result;
  result.error = std::move(error);
  return result;
}

} // namespace

ParseResult ParseArguments(const std::vector<std::string>& args) {
  ParseResult result;
  RenderRequest& request = result.request;
  // Defaults come first, so a parameter not named keeps its default, and one given twice keeps the
  // last value.
  for (int id = 0; id < fe::kParamCount; ++id) {
    request.params[static_cast<std::size_t>(id)] = fe::kParamSpecs[static_cast<std::size_t>(id)].defaultValue;
  }
  std::vector<std::string> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--note") {
      if (i + 1 >= args.size()) {
        return Failure("--note needs a value time:note:velocity:length");
      }
      std::string error;
      const std::optional<NoteEvent> note = ParseNote(args[++i], error);
      if (!note) {
        return Failure(error);
      }
      request.notes.push_back(*note);
    } else if (arg.size() > 1 && arg.front() == '-') {
      return Failure("unknown option '" + arg + "'");
    } else if (const std::size_t equals = arg.find('='); equals != std::string::npos) {
      const std::string name = arg.substr(0, equals);
      const std::string valueText = arg.substr(equals + 1);
      const std::optional<int> id = FindParam(name);
      if (!id) {
        return Failure("unknown parameter '" + name + "'");
      }
      const fe::ParamSpec& spec = fe::kParamSpecs[static_cast<std::size_t>(*id)];
      const std::optional<double> value = ParseParamValue(*id, valueText);
      if (!value) {
        return Failure(std::string("bad value '") + valueText + "' for " + spec.name);
      }
      // The range is checked on the parsed value, so a value name's index is checked against
      // min..max too.
      if (*value < spec.min || *value > spec.max) {
        std::ostringstream message;
        message << spec.name << "=" << valueText << " is outside " << spec.min << ".." << spec.max;
        return Failure(message.str());
      }
      request.params[static_cast<std::size_t>(*id)] = *value;
    } else {
      files.push_back(arg);
    }
  }
  if (files.size() != 2) {
    return Failure("expected an input and an output file");
  }
  request.inputPath = files[0];
  request.outputPath = files[1];
  result.ok = true;
  return result;
}

const char* UsageText() {
  return "usage: tarragon-render INPUT.wav OUTPUT.wav [NAME=value ...] [--note time:note:velocity:length "
         "...]\n"
         "  NAME is a parameter name (CUTOFF, PEAK, KEY_TRACK or \"KEY TRACK\", ...); FLAVOR and SOURCE\n"
         "  also take names (FLAVOR=COMB, SOURCE=WAVE). Times and lengths are in seconds.\n"
         "  The output is a 32-bit float WAV at the input's rate and channel count (mono or stereo).\n";
}

} // namespace render
