// The automation script language: a line-based UTF-8 text parsed into steps before anything runs, and the
// strict readers that the runner reuses. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mwui {

// The values follow the order of kKeywords and kArities in the parser, which turns a keyword's
// table index straight into its kind. IsInputStep also needs kStepClick through kStepMenu to stay
// one contiguous run.
enum StepKind : std::int32_t {
  kStepWait = 0,
  kStepMark,
  kStepOpen,
  kStepClose,
  kStepClick,
  kStepDblclick,
  kStepRclick,
  kStepDrag,
  kStepWheel,
  kStepKey,
  kStepType,
  kStepMenu,
  kStepSnapshot,
  kStepExpectParam,
  kStepExpectGesture,
  kStepExpectNoGesture,
  kStepExpectText,
  kStepExpectVisible,
  kStepExpectHidden,
  kStepExpectResponsive,
  kStepShot,
  kStepQuit,
};

enum SelectorKind : std::int32_t {
  kSelectorKnob = 0,
  kSelectorId = 1,
  kSelectorParam = 2,
  kSelectorButton = 3
};

// Only knob selectors carry an nth other than 1, read from a '#n' suffix. The defaulted equality
// compares kind, name and nth.
struct Selector {
  std::int32_t kind = kSelectorKnob;
  std::string name;
  std::int32_t nth = 1;

  bool operator==(const Selector&) const = default;
};

// ParseKeyCombo fills this with the key lowercased: one of its named keys or a single UTF-8
// character.
struct KeyCombo {
  bool cmd = false;
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  std::string key;

  bool operator==(const KeyCombo&) const = default;
};

enum ParamOp : std::int32_t { kOpEqual = 0, kOpNotEqual, kOpLess, kOpGreater, kOpChanged, kOpUnchanged };

// One shape serves every kind, and ParseStep fills only the fields its keyword uses. number holds
// wait seconds, wheel dy, the expect-param value or expect-responsive milliseconds. text holds the
// surface, key token, shot name, expected text, parameter name or free text.
struct Step {
  std::int32_t kind = kStepWait;
  std::int32_t line = 0;
  std::string raw;
  Selector selector;
  std::string text;
  double number = 0.0;
  double dx = 0.0;
  double dy = 0.0;
  std::int32_t steps = 20;
  bool idle = false;
  std::int32_t op = kOpEqual;
  bool hasValue = false;
};

// On failure ok is false, steps is empty and errorLine is the 1-based line of the first error.
struct Script {
  bool ok = false;
  std::vector<Step> steps;
  std::int32_t errorLine = 0;
  std::string errorText;
};

[[nodiscard]] Script ParseScript(std::string_view text, const std::vector<std::string>& surfaces);
[[nodiscard]] std::string_view Trim(std::string_view text);
[[nodiscard]] bool Tokenize(std::string_view line, std::vector<std::string>& tokens, std::string& error);
// Fills `step` (already holding its start values, line and raw text); the empty text on success.
[[nodiscard]] std::string ParseStep(const std::vector<std::string>& tokens,
                                    const std::vector<std::string>& surfaces, Step& step);
[[nodiscard]] std::string CheckArity(const std::string& keyword, std::size_t arguments, int minimum,
                                     int maximum);
[[nodiscard]] bool ParseSelector(std::string_view text, Selector& selector);
[[nodiscard]] std::string FormatSelector(const Selector& selector);
[[nodiscard]] bool ParseKeyCombo(std::string_view text, KeyCombo& combination);
[[nodiscard]] bool ParseInt(std::string_view text, std::int32_t& value);
[[nodiscard]] bool ParseNumber(std::string_view text, double& value);
[[nodiscard]] bool IsInputStep(std::int32_t kind);
[[nodiscard]] bool IsValidShotName(std::string_view text);

} // namespace mwui
