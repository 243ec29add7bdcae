/*
 * Checks the script parser and its readers for selectors, key combinations, integers and numbers.
 * ParseScript takes the script text and the known surface names and returns a Script that is
 * either ok with its steps or holds the first error's line and text with no steps. The readers are
 * tested on their own; the key, integer and number readers leave their output untouched on
 * failure, and numbers are also read under a locale with a decimal comma.
 */
#include "uidriver/script.h"

#include <gtest/gtest.h>

#include "comma_locale.h"

namespace mwui {
namespace {

// The only surfaces open and close accept; names match case-sensitively.
const std::vector<std::string> kSurfaces{"back", "flavor-twin"};

struct ParseCase {
  std::string script;
  int errorLine; // 0: the script parses
  std::string errorText;
};

TEST(ScriptParse, AcceptsAndRejectsWithTheFirstErrorAndItsLine) {
  // Lines count from 1, blank and comment lines included. Argument count is checked first, then
  // options, then numbers, then the selector, so drag bogus x 50 reports dx/dy. steps must be 1 to
  // 1000, and a repeated option is checked again. wait takes .5, 5., 1e3 and -0 but no negative,
  // hex, comma, inf, nan or overflow. A key combo needs one final key, a name or a single UTF-8
  // character. quit must be last, though comments and blank lines may follow.
  const std::vector<ParseCase> cases{
      {"", 0, ""},
      {"\n\n# only a comment\n   \t\n", 0, ""},
      {"wait 0\r\nwait .5\r\nwait 5.\r\nwait 1e3\r\nwait -0\r\n", 0, ""},
      {"# header\n\nWait 1", 3, "unknown step 'Wait'"},
      {"click", 1, "click: expected 1 argument(s), got 0"},
      {"snapshot now", 1, "snapshot: expected 0 argument(s), got 1"},
      {"drag knob:CUTOFF 10", 1, "drag: expected 3-5 argument(s), got 2"},
      {"wait -1", 1, "wait: bad seconds"},
      {"wait 0x10", 1, "wait: bad seconds"},
      {"wait 1,5", 1, "wait: bad seconds"},
      {"wait inf", 1, "wait: bad seconds"},
      {"wait nan", 1, "wait: bad seconds"},
      {"wait 1e999", 1, "wait: bad seconds"},
      {"wait \" 1\"", 1, "wait: bad seconds"},
      {"wait .", 1, "wait: bad seconds"},
      {"wait 1e", 1, "wait: bad seconds"},
      {"mark a\ntype \"a b", 2, "unterminated quote"},
      {"open back\nclose flavor-twin\nopen front", 3, "open: unknown surface 'front'"},
      {"close Back", 1, "close: unknown surface 'Back'"},
      {"drag knob:CUTOFF 0 50 steps=1000 idle=1", 0, ""},
      {"drag knob:CUTOFF 0 50 steps=3 steps=1001", 1, "drag: bad steps"},
      {"drag knob:CUTOFF 0 50 steps=0", 1, "drag: bad steps"},
      {"drag knob:CUTOFF 0 50 steps=1001", 1, "drag: bad steps"},
      {"drag knob:CUTOFF 0 50 steps=1e2", 1, "drag: bad steps"},
      {"drag knob:CUTOFF 0 50 steps", 1, "drag: expected key=value, got 'steps'"},
      {"drag knob:CUTOFF 0 50 =5", 1, "drag: expected key=value, got '=5'"},
      {"drag knob:CUTOFF 0 50 steps=", 1, "drag: expected key=value, got 'steps='"},
      {"drag knob:CUTOFF 0 50 speed=2", 1, "drag: unknown option 'speed'"},
      {"drag knob:CUTOFF 0 50 idle=yes", 1, "drag: idle is 0 or 1"},
      {"drag bogus 0 50 speed=2", 1, "drag: unknown option 'speed'"},
      {"drag bogus x 50", 1, "drag: bad dx/dy"},
      {"drag bogus 0 50", 1, "drag: bad selector 'bogus'"},
      {"wheel knob:PEAK up", 1, "wheel: bad dy"},
      {"wheel knob: 1", 1, "wheel: bad selector 'knob:'"},
      {"click knob:CUTOFF#0", 1, "click: bad selector 'knob:CUTOFF#0'"},
      {"click knob:CUTOFF#x", 1, "click: bad selector 'knob:CUTOFF#x'"},
      {"click knob:#2", 1, "click: bad selector 'knob:#2'"},
      {"rclick id:", 1, "rclick: bad selector 'id:'"},
      {"dblclick KNOB:CUTOFF", 1, "dblclick: bad selector 'KNOB:CUTOFF'"},
      {"expect-visible param:", 1, "expect-visible: bad selector 'param:'"},
      {"expect-text button: abc", 1, "expect-text: bad selector 'button:'"},
      {"key shift+ctrl+z", 0, ""},
      {"key ctrl+shift", 1, "key: unknown combo 'ctrl+shift'"},
      {"key ab", 1, "key: unknown combo 'ab'"},
      {"key +", 1, "key: unknown combo '+'"},
      {"key ctrl++", 1, "key: unknown combo 'ctrl++'"},
      {"key meta+a", 1, "key: unknown combo 'meta+a'"},
      {"key \xC3\xA9", 0, ""},
      {"key \xC3\xA9\xC3\xA9", 1, "key: unknown combo '\xC3\xA9\xC3\xA9'"},
      {"expect-param CUTOFF > 0.5", 0, ""},
      {"expect-param CUTOFF >", 1, "expect-param: > needs value"},
      {"expect-param CUTOFF changed 1", 1, "expect-param: changed takes no value"},
      {"expect-param CUTOFF ~ 1", 1, "expect-param: bad op '~'"},
      {"expect-param CUTOFF == one", 1, "expect-param: bad value"},
      {"expect-responsive 0", 1, "expect-responsive: bad ms"},
      {"expect-responsive -5", 1, "expect-responsive: bad ms"},
      {"shot a/b", 1, "shot: name must be [A-Za-z0-9._-]+"},
      {"shot \"\"", 1, "shot: name must be [A-Za-z0-9._-]+"},
      {"shot main-1.v_2", 0, ""},
      {"quit\n# done\n\n", 0, ""},
      {"mark a\nquit\nquit", 2, "quit must be the last step"},
      {"quit\nmark x", 1, "quit must be the last step"},
      {"\"\"", 1, "unknown step ''"},
  };
  for (const ParseCase& c : cases) {
    // On any failure steps must be empty.
    const Script script = ParseScript(c.script, kSurfaces);
    EXPECT_EQ(script.ok, c.errorLine == 0) << c.script;
    EXPECT_EQ(script.errorLine, c.errorLine) << c.script;
    EXPECT_EQ(script.errorText, c.errorText) << c.script;
    if (!script.ok) {
      EXPECT_TRUE(script.steps.empty()) << c.script;
    }
  }
}

TEST(ScriptParse, TokensQuotesCommentsAndStoredFields) {
  // # starts a comment only after whitespace and outside quotes; quoted pieces touching unquoted
  // text join into one token, so a"b c"d reads as ab cd.
  const Script script = ParseScript("  click knob:CUTOFF # press here\r\n"
                                    "type \"a # b\"\n"
                                    "type abc#def\n"
                                    "type \"\"\n"
                                    "type a\"b c\"d\n"
                                    "drag knob:PEAK#2 -3 4.5 steps=+5 idle=1\n"
                                    "expect-param TWINCUTOFFA unchanged\n"
                                    "expect-text id:tr-output \"1.5 dB\"\n"
                                    "wheel param:CUTOFF -0.5\n"
                                    "key ctrl+A\n",
                                    kSurfaces);
  ASSERT_TRUE(script.ok) << script.errorText;
  ASSERT_EQ(script.steps.size(), 10u);
  const Step& click = script.steps[0];
  EXPECT_EQ(click.kind, kStepClick);
  EXPECT_EQ(click.line, 1);
  // raw keeps the comment but drops the leading spaces and the trailing CR.
  EXPECT_EQ(click.raw, "click knob:CUTOFF # press here");
  // The index is 1 when no #n suffix is given.
  EXPECT_EQ(click.selector, (Selector{kSelectorKnob, "CUTOFF", 1}));
  EXPECT_EQ(script.steps[1].text, "a # b");
  EXPECT_EQ(script.steps[2].text, "abc#def");
  EXPECT_EQ(script.steps[3].text, "");
  EXPECT_EQ(script.steps[4].text, "ab cd");
  const Step& drag = script.steps[5];
  EXPECT_EQ(drag.selector, (Selector{kSelectorKnob, "PEAK", 2}));
  EXPECT_DOUBLE_EQ(drag.dx, -3.0);
  EXPECT_DOUBLE_EQ(drag.dy, 4.5);
  // steps accepts a leading plus.
  EXPECT_EQ(drag.steps, 5);
  EXPECT_TRUE(drag.idle);
  const Step& unchanged = script.steps[6];
  EXPECT_EQ(unchanged.op, kOpUnchanged);
  EXPECT_FALSE(unchanged.hasValue);
  // For expect-param the parameter name is stored in text.
  EXPECT_EQ(unchanged.text, "TWINCUTOFFA");
  EXPECT_EQ(script.steps[7].selector, (Selector{kSelectorId, "tr-output", 1}));
  EXPECT_EQ(script.steps[7].text, "1.5 dB");
  EXPECT_EQ(script.steps[8].selector, (Selector{kSelectorParam, "CUTOFF", 1}));
  EXPECT_DOUBLE_EQ(script.steps[8].number, -0.5);
  EXPECT_EQ(script.steps[9].text, "ctrl+A");
  // line is the step's 1-based line in the source text.
  EXPECT_EQ(script.steps[9].line, 10);
}

TEST(ScriptParse, HostileBytesNeverBreakTheParser) {
  std::string bytes;
  // All 256 byte values, NUL included.
  for (int i = 0; i < 256; ++i) {
    bytes += static_cast<char>(i);
  }
  const std::vector<std::string> scripts{bytes, "mark " + bytes.substr(128), std::string("mark \0x", 7),
                                         "type \"\xFF\xFE\"\nkey \xF0\x9F\x98\x80\nkey \x80"};
  for (const std::string& text : scripts) {
    const Script script = ParseScript(text, kSurfaces);
    // Whatever the bytes, ok and an empty errorText must agree.
    EXPECT_EQ(script.ok, script.errorText.empty());
  }
  const Script mixed = ParseScript("type \"\xFF\xFE\"\nkey \xF0\x9F\x98\x80\nkey \x80", kSurfaces);
  EXPECT_FALSE(mixed.ok);
  EXPECT_EQ(mixed.errorLine, 3) << "a lone continuation byte is no character";
}

TEST(ScriptReaders, SelectorsRoundTripThroughTheirPrintedForm) {
  // The #n suffix is read for knob selectors, while in id:a#2 it stays part of the name. Leading
  // zeros and a plus sign in the index are accepted, and a name may hold spaces.
  const std::vector<std::pair<std::string, Selector>> cases{
      {"knob:CUTOFF", {kSelectorKnob, "CUTOFF", 1}}, {"knob:cutoff A#3", {kSelectorKnob, "cutoff A", 3}},
      {"id:a#2", {kSelectorId, "a#2", 1}},           {"param:PERFKILL", {kSelectorParam, "PERFKILL", 1}},
      {"button:SET", {kSelectorButton, "SET", 1}},   {"knob:X#+0002", {kSelectorKnob, "X", 2}},
  };
  for (const auto& [text, expected] : cases) {
    Selector parsed;
    ASSERT_TRUE(ParseSelector(text, parsed)) << text;
    EXPECT_EQ(parsed, expected) << text;
    Selector again;
    ASSERT_TRUE(ParseSelector(FormatSelector(parsed), again));
    EXPECT_EQ(again, parsed) << text;
  }
  // Index 1 is left out of the printed form, and an unknown kind prints as empty.
  EXPECT_EQ(FormatSelector(Selector{kSelectorKnob, "CUTOFF", 1}), "knob:CUTOFF");
  EXPECT_EQ(FormatSelector(Selector{kSelectorKnob, "CUTOFF", 3}), "knob:CUTOFF#3");
  EXPECT_EQ(FormatSelector(Selector{7, "x", 1}), "");
}

TEST(ScriptReaders, KeyCombinationsLowerCaseOnlyAsciiAndKeepModifiers) {
  KeyCombo combo;
  ASSERT_TRUE(ParseKeyCombo("ctrl+A", combo));
  // Modifier names are case-insensitive, and ctrl alone sets only the second flag.
  EXPECT_EQ(combo, (KeyCombo{false, true, false, false, "a"}));
  ASSERT_TRUE(ParseKeyCombo("Shift+CMD+alt+Escape", combo));
  EXPECT_EQ(combo, (KeyCombo{true, false, true, true, "escape"}));
  ASSERT_TRUE(ParseKeyCombo("\xC3\x89", combo));
  EXPECT_EQ(combo.key, "\xC3\x89") << "only A-Z are lower-cased";
  KeyCombo untouched{true, true, true, true, "kept"};
  // A failed parse leaves the combo as it was.
  EXPECT_FALSE(ParseKeyCombo("ctrl+shift", untouched));
  EXPECT_EQ(untouched.key, "kept");
}

TEST(ScriptReaders, StrictIntegersAndNumbers) {
  // Integers allow at most nine digits either way, take a sign and leading zeros, and refuse
  // spaces and exponents.
  const std::vector<std::pair<std::string, bool>> ints{
      {"999999999", true}, {"1000000000", false}, {"-007", true}, {"+5", true},   {"", false},
      {"-", false},        {" 5", false},         {"5 ", false},  {"1e2", false}, {"++5", false}};
  for (const auto& [text, ok] : ints) {
    std::int32_t value = 42;
    EXPECT_EQ(ParseInt(text, value), ok) << text;
    if (!ok) {
      // A rejected integer leaves the output untouched.
      EXPECT_EQ(value, 42) << text;
    }
  }
  std::int32_t value = 0;
  ASSERT_TRUE(ParseInt("-999999999", value));
  EXPECT_EQ(value, -999999999);

  // A locale with a decimal comma must not change how numbers are read.
  const fakes::CommaLocale comma;
  // Without the comma locale in force the checks below would prove nothing.
  ASSERT_TRUE(comma.Active());
  // The last entry is the largest finite double, which still parses.
  const std::vector<std::pair<std::string, double>> numbers{
      {"0.5", 0.5},    {"-.25", -0.25}, {"+5.", 5.0},
      {"1E3", 1000.0}, {"2e-2", 0.02},  {"1.7976931348623157e308", 1.7976931348623157e308}};
  for (const auto& [text, expected] : numbers) {
    double parsed = 0.0;
    ASSERT_TRUE(ParseNumber(text, parsed)) << text;
    EXPECT_DOUBLE_EQ(parsed, expected) << text;
  }
  // Commas, hex, words, overflow to infinity and malformed exponents are refused, and the output
  // stays 7.0.
  for (const std::string text : {"1,5", "0x1p3", "infinity", "1e999", "-1e400", "1.5.", "e5", ".e1", "1e+"}) {
    double parsed = 7.0;
    EXPECT_FALSE(ParseNumber(text, parsed)) << text;
    EXPECT_EQ(parsed, 7.0) << text;
  }
}

} // namespace
} // namespace mwui
