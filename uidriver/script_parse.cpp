// The script parser: lines, tokens and the rules of each step keyword. Reports the first error with its
// line; a script with any error yields no steps.
#include "uidriver/script.h"

#include <array>
#include <utility>

namespace mwui {

namespace {

// A keyword's position here is its StepKind value; ParseStep searches the array linearly and casts
// the found index.
constexpr std::array<std::string_view, 22> kKeywords{"wait",           "mark",
                                                     "open",           "close",
                                                     "click",          "dblclick",
                                                     "rclick",         "drag",
                                                     "wheel",          "key",
                                                     "type",           "menu",
                                                     "snapshot",       "expect-param",
                                                     "expect-gesture", "expect-no-gesture",
                                                     "expect-text",    "expect-visible",
                                                     "expect-hidden",  "expect-responsive",
                                                     "shot",           "quit"};

struct Arity {
  int minimum;
  int maximum;
};

// Allowed argument counts, keyword excluded, in the same order as kKeywords. Drag takes a
// selector, dx and dy plus up to two key=value options; expect-param takes a name and an operator
// plus an optional value.
constexpr std::array<Arity, 22> kArities{{{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {3, 5},
                                          {2, 2}, {1, 1}, {1, 1}, {1, 1}, {0, 0}, {2, 3}, {0, 0}, {0, 0},
                                          {2, 2}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {0, 0}}};

std::string BadSelector(const std::string& keyword, const std::string& argument) {
  return keyword + ": bad selector '" + argument + "'";
}

// Reads the options after drag's selector, dx and dy, starting at token 4. The fields are reset
// first so an absent option keeps its default. A repeated key is accepted and the last wins, so
// 'steps=5 steps=9' leaves 9.
std::string ParseDragOptions(const std::vector<std::string>& tokens, Step& step) {
  step.steps = 20;
  step.idle = false;
  for (std::size_t i = 4; i < tokens.size(); ++i) {
    const std::string& token = tokens[i];
    const std::size_t equals = token.find('=');
    // Rejects a token with no '=', an empty key as in '=5' or an empty value as in 'steps='.
    if (equals == std::string::npos || equals == 0 || equals + 1 == token.size()) {
      return "drag: expected key=value, got '" + token + "'";
    }
    const std::string key = token.substr(0, equals);
    const std::string value = token.substr(equals + 1);
    if (key == "steps") {
      std::int32_t steps = 0;
      if (!ParseInt(value, steps) || steps < 1 || steps > 1000) {
        return "drag: bad steps";
      }
      step.steps = steps;
    } else if (key == "idle") {
      if (value != "0" && value != "1") {
        return "drag: idle is 0 or 1";
      }
      step.idle = value == "1";
    } else {
      return "drag: unknown option '" + key + "'";
    }
  }
  return {};
}

// Token 1 is the parameter name, token 2 the operator and an optional token 3 the value; the arity
// check has already limited the tokens to three or four. The operator texts are distinct, so the
// loop finds at most one match.
std::string ParseExpectParam(const std::vector<std::string>& tokens, Step& step) {
  struct Operator {
    std::string_view text;
    std::int32_t op;
    bool needsValue;
  };
  constexpr std::array<Operator, 6> kOperators{{{"==", kOpEqual, true},
                                                {"!=", kOpNotEqual, true},
                                                {"<", kOpLess, true},
                                                {">", kOpGreater, true},
                                                {"changed", kOpChanged, false},
                                                {"unchanged", kOpUnchanged, false}}};
  const std::string& text = tokens[2];
  const Operator* found = nullptr;
  for (const Operator& candidate : kOperators) {
    if (candidate.text == text) {
      found = &candidate;
    }
  }
  if (found == nullptr) {
    return "expect-param: bad op '" + text + "'";
  }
  step.op = found->op;
  const bool hasValue = tokens.size() == 4;
  if (found->needsValue && !hasValue) {
    return "expect-param: " + text + " needs value";
  }
  if (!found->needsValue && hasValue) {
    return "expect-param: " + text + " takes no value";
  }
  // Once the checks above pass, the operator's need and the token count agree. number stays
  // untouched for changed and unchanged.
  step.hasValue = found->needsValue;
  if (found->needsValue && !ParseNumber(tokens[3], step.number)) {
    return "expect-param: bad value";
  }
  step.text = tokens[1];
  return {};
}

} // namespace

// Splits on spaces and tabs. A double quote opens and closes a span that keeps blanks and '#',
// with no escapes, and can join plain text: a"b c"d gives the single token 'ab cd'. The started
// flag lets an empty pair of quotes yield an empty token.
bool Tokenize(std::string_view line, std::vector<std::string>& tokens, std::string& error) {
  tokens.clear();
  std::string current;
  bool quoted = false;
  bool started = false;
  for (const char c : line) {
    if (quoted) {
      if (c == '"') {
        quoted = false;
      } else {
        current += c;
      }
      continue;
    }
    if (c == '"') {
      quoted = true;
      started = true;
    } else if (c == '#' && current.empty() && !started) {
      return true;
    } else if (c == ' ' || c == '\t') {
      // Runs of blanks produce no empty tokens; only a quoted empty span does.
      if (!current.empty() || started) {
        tokens.push_back(std::move(current));
        current.clear();
        started = false;
      }
    } else {
      current += c;
    }
  }
  if (quoted) {
    error = "unterminated quote";
    return false;
  }
  if (!current.empty() || started) {
    tokens.push_back(std::move(current));
  }
  return true;
}

// With two arguments to drag the message reads 'drag: expected 3-5 argument(s), got 2'.
std::string CheckArity(const std::string& keyword, std::size_t arguments, int minimum, int maximum) {
  if (arguments >= static_cast<std::size_t>(minimum) && arguments <= static_cast<std::size_t>(maximum)) {
    return {};
  }
  const std::string count =
      minimum == maximum ? std::to_string(minimum) : std::to_string(minimum) + "-" + std::to_string(maximum);
  return keyword + ": expected " + count + " argument(s), got " + std::to_string(arguments);
}

// Because the arity check runs before the switch, every tokens[n] read below exists. Snapshot,
// expect-gesture, expect-no-gesture and quit take no arguments and fall to the default case.
std::string ParseStep(const std::vector<std::string>& tokens, const std::vector<std::string>& surfaces,
                      Step& step) {
  if (tokens.empty()) {
    return "empty step";
  }
  const std::string& keyword = tokens[0];
  std::size_t index = 0;
  while (index < kKeywords.size() && kKeywords[index] != keyword) {
    ++index;
  }
  if (index == kKeywords.size()) {
    return "unknown step '" + keyword + "'";
  }
  step.kind = static_cast<std::int32_t>(index);
  if (std::string arity =
          CheckArity(keyword, tokens.size() - 1, kArities[index].minimum, kArities[index].maximum);
      !arity.empty()) {
    return arity;
  }
  switch (step.kind) {
  case kStepWait:
    // Zero seconds is allowed; negative ones are not.
    if (!ParseNumber(tokens[1], step.number) || step.number < 0.0) {
      return "wait: bad seconds";
    }
    return {};
  case kStepOpen:
  case kStepClose:
    // A surface name must match an entry of surfaces exactly, case included.
    for (const std::string& surface : surfaces) {
      if (surface == tokens[1]) {
        step.text = tokens[1];
        return {};
      }
    }
    return keyword + ": unknown surface '" + tokens[1] + "'";
  case kStepClick:
  case kStepDblclick:
  case kStepRclick:
  case kStepExpectVisible:
  case kStepExpectHidden:
    return ParseSelector(tokens[1], step.selector) ? std::string{} : BadSelector(keyword, tokens[1]);
  case kStepDrag: {
    // Errors surface in order: dx/dy, then options, then the selector, so a line wrong in several
    // ways reports the first.
    if (!ParseNumber(tokens[2], step.dx) || !ParseNumber(tokens[3], step.dy)) {
      return "drag: bad dx/dy";
    }
    if (std::string options = ParseDragOptions(tokens, step); !options.empty()) {
      return options;
    }
    return ParseSelector(tokens[1], step.selector) ? std::string{} : BadSelector(keyword, tokens[1]);
  }
  case kStepWheel:
    if (!ParseNumber(tokens[2], step.number)) {
      return "wheel: bad dy";
    }
    return ParseSelector(tokens[1], step.selector) ? std::string{} : BadSelector(keyword, tokens[1]);
  // The combination is only validated here. text keeps the token as written, not the lowercased
  // form, so a later reader must parse it again.
  case kStepKey: {
    KeyCombo combination;
    if (!ParseKeyCombo(tokens[1], combination)) {
      return "key: unknown combo '" + tokens[1] + "'";
    }
    step.text = tokens[1];
    return {};
  }
  case kStepMark:
  case kStepType:
  case kStepMenu:
    step.text = tokens[1];
    return {};
  case kStepExpectParam:
    return ParseExpectParam(tokens, step);
  case kStepExpectText:
    step.text = tokens[2];
    return ParseSelector(tokens[1], step.selector) ? std::string{} : BadSelector(keyword, tokens[1]);
  case kStepExpectResponsive:
    // ParseNumber already refuses non-finite values, so this demands strictly positive
    // milliseconds and zero fails.
    if (!ParseNumber(tokens[1], step.number) || !(step.number > 0.0)) {
      return "expect-responsive: bad ms";
    }
    return {};
  case kStepShot:
    if (!IsValidShotName(tokens[1])) {
      return "shot: name must be [A-Za-z0-9._-]+";
    }
    step.text = tokens[1];
    return {};
  default:
    return {};
  }
}

// Lines are split on '\n' and numbered from 1, counting blank and comment lines, so error lines
// match the file. Trim removes a trailing '\r' too. The first tokenizing or step error returns at
// once with no steps.
Script ParseScript(std::string_view text, const std::vector<std::string>& surfaces) {
  Script script;
  std::int32_t lineNumber = 0;
  std::vector<std::string> tokens;
  std::string error;
  std::size_t lineStart = 0;
  while (true) {
    const std::size_t feed = text.find('\n', lineStart);
    const std::string_view line =
        text.substr(lineStart, feed == std::string_view::npos ? std::string_view::npos : feed - lineStart);
    ++lineNumber;
    const std::string_view trimmed = Trim(line);
    if (!trimmed.empty() && trimmed[0] != '#') {
      if (!Tokenize(trimmed, tokens, error)) {
        return Script{false, {}, lineNumber, error};
      }
      Step step;
      step.line = lineNumber;
      step.raw = std::string(trimmed);
      if (std::string failure = ParseStep(tokens, surfaces, step); !failure.empty()) {
        return Script{false, {}, lineNumber, std::move(failure)};
      }
      script.steps.push_back(std::move(step));
    }
    if (feed == std::string_view::npos) {
      break;
    }
    lineStart = feed + 1;
  }
  // This runs only after every line has parsed, so a syntax error anywhere is reported before a
  // misplaced quit. A quit followed by any other step fails on the quit's own line.
  for (std::size_t i = 0; i + 1 < script.steps.size(); ++i) {
    if (script.steps[i].kind == kStepQuit) {
      return Script{false, {}, script.steps[i].line, "quit must be the last step"};
    }
  }
  script.ok = true;
  return script;
}

} // namespace mwui
