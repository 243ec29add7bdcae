/*
 * Reads text typed into a knob's value field back into a normalized parameter value, accepting the
 * same words the readout writes. ReadQuantity splits text into a number and a lower-case unit, and
 * ReadHz, ReadMs and ReadPercent accept their own unit spellings. SpeedPosition inverts the
 * SOURCE-dependent speed laws, and ParseType reads mode names and blend phrases. ParseKnobEntry
 * picks its reader through ReadoutUnitOf, so entry and readout stay matched, and it returns none
 * for any text it cannot read.
 */
#include "editor/knob_value_entry.h"

#include "editor/knob_readout.h"
#include "engine/params.h"
#include "plugin/tarragon.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <initializer_list>

namespace {

constexpr int kFlavorChaos = 5;

std::string Lower(std::string_view text) {
  std::string out;
  for (const char c : text) {
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0) {
    text.remove_suffix(1);
  }
  return text;
}

// A number and what follows it (trimmed, lower case), e.g. "2.5 kHz" → 2.5 and "khz".
struct Quantity {
  double number = 0.0;
  std::string unit;
};

std::optional<Quantity> ReadQuantity(std::string_view text) {
  text = Trim(text);
  // std::from_chars accepts no leading '+' and no leading whitespace, so both are removed first.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
  }
  double number = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // Text without a leading number, numbers out of range, infinities and NaN all fail here.
  if (error != std::errc() || end == text.data() || !std::isfinite(number)) {
    return std::nullopt;
  }
  // Whatever follows the number becomes the unit, so " 2.5  kHz " gives 2.5 and "khz".
  return Quantity{number, Lower(Trim(text.substr(static_cast<std::size_t>(end - text.data()))))};
}

bool OneOf(const std::string& unit, std::initializer_list<const char*> units) {
  return std::any_of(units.begin(), units.end(), [&unit](const char* u) { return unit == u; });
}

std::optional<double> ReadHz(std::string_view text) {
  const std::optional<Quantity> q = ReadQuantity(text);
  if (!q) {
    return std::nullopt;
  }
  // An empty unit means the readout's own unit, so "2000" and "2000 Hz" read the same, and "2k"
  // gives 2000.
  if (OneOf(q->unit, {"", "hz"})) {
    return q->number;
  }
  if (OneOf(q->unit, {"k", "khz", "k hz"})) {
    return q->number * 1000.0;
  }
  return std::nullopt;
}

std::optional<double> ReadMs(std::string_view text) {
  const std::optional<Quantity> q = ReadQuantity(text);
  if (!q) {
    return std::nullopt;
  }
  if (OneOf(q->unit, {"", "ms"})) {
    return q->number;
  }
  // Seconds scale to milliseconds, so "0.5 s" gives 500.
  if (OneOf(q->unit, {"s", "sec"})) {
    return q->number * 1000.0;
  }
  return std::nullopt;
}

std::optional<double> ReadPercent(std::string_view text) {
  const std::optional<Quantity> q = ReadQuantity(text);
  if (!q || !OneOf(q->unit, {"", "%"})) {
    return std::nullopt;
  }
  // Returns a fraction: "50%" and "50" both give 0.5, matching the readout's value × 100.
  return q->number / 100.0;
}

// The inverse of a speed law x = base × range^v, held to 0..1.
std::optional<double> SpeedPosition(std::optional<double> x, double base, double range) {
  // Zero, negative and unread values have no logarithm, so they give none.
  if (!x || !(*x > 0.0)) {
    return std::nullopt;
  }
  // Solves x = base × range^v for v. For example, 10 Hz with base 0.05 and range 40000 gives log
  // 200 / log 40000 = 0.5. Values past the law's ends are held at 0 or 1.
  return std::clamp(std::log(*x / base) / std::log(range), 0.0, 1.0);
}

std::optional<double> ParseSpeed(const Tarragon& plugin, std::string_view text) {
  // Uses the same SOURCE modes and constants as the readout's speed laws, so a shown value reads
  // back to its position.
  switch (static_cast<int>(plugin.GetParam(fe::kParamSource)->Value())) {
  case 1:
    return SpeedPosition(ReadHz(text), 0.05, 40000.0);
  case 0:
    return SpeedPosition(ReadMs(text), 20.0, 100.0);
  default:
    return SpeedPosition(ReadMs(text), 20.0, 200.0);
  }
}

// The position of a TYPE-like knob: a mode name, the readout's "A > B n%", or a bare percentage of the
// whole sweep.
std::optional<double> ParseType(int flavor, std::string_view text) {
  const TypeModeNameRow& row = TypeModeNames(flavor);
  const bool chaos = flavor == kFlavorChaos;
  const char* names[3] = {row.low, row.middle, row.high};
  const double positions[3] = {0.0, 0.5, 1.0};
  const std::string wanted = Lower(Trim(text));
  // An exact mode name, in any letter case, sets the knob to that name's end or middle position.
  for (int i = 0; i < 3; ++i) {
    if (names[i] != nullptr && wanted == Lower(names[i])) {
      return positions[i];
    }
  }
  const std::size_t arrow = wanted.find('>');
  if (arrow == std::string::npos) {
    // Without an arrow, only a percentage of the whole sweep is accepted, so "30%" gives 0.3.
    if (const std::optional<double> share = ReadPercent(wanted)) {
      return std::clamp(*share, 0.0, 1.0);
    }
    return std::nullopt;
  }
  const std::string from = std::string(Trim(std::string_view(wanted).substr(0, arrow)));
  const std::string_view rest = Trim(std::string_view(wanted).substr(arrow + 1));
  // The target name ends at the first space after the arrow, so "lp > bp 25%" splits into "bp" and
  // "25%".
  const std::size_t space = rest.find(' ');
  if (space == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string to(rest.substr(0, space));
  const std::optional<double> share = ReadPercent(rest.substr(space + 1));
  if (!share) {
    return std::nullopt;
  }
  const auto is = [](const std::string& typed, const char* name) { return name && typed == Lower(name); };
  double z = 0.0;
  if (chaos && is(from, row.low) && is(to, row.high)) {
    // Mirrors the CHAOS readout: 50% gives 0.4 + 0.1 = 0.5.
    z = 0.4 + *share / 5.0;
  } else if (!chaos && row.middle == nullptr && is(from, row.low) && is(to, row.high)) {
    z = *share;
  } else if (!chaos && is(from, row.low) && is(to, row.middle)) {
    // Maps the lower half, so "LP > BP 50%" gives 0.25. The next branch maps the upper half, where
    // "BP > HP 50%" gives 0.75.
    z = *share / 2.0;
  } else if (!chaos && is(from, row.middle) && is(to, row.high)) {
    z = 0.5 + *share / 2.0;
  } else {
    return std::nullopt;
  }
  return std::clamp(z, 0.0, 1.0);
}

// Any other knob reads as its readout: the display value, then the unit label if it has one.
std::optional<double> ParsePlain(const iplug::IParam& param, std::string_view text) {
  const std::optional<Quantity> q = ReadQuantity(text);
  // The unit must be absent or equal to the parameter's label, compared in lower case.
  if (!q || !(q->unit.empty() || q->unit == Lower(param.GetLabel()))) {
    return std::nullopt;
  }
  return q->number;
}

} // namespace

std::string KnobEntryText(const Tarragon& plugin, int paramIdx, int flavor) {
  return KnobReadoutText(plugin, paramIdx, flavor);
}

std::optional<double> ParseKnobEntry(const Tarragon& plugin, int paramIdx, int flavor,
                                     std::string_view text) {
  const iplug::IParam& param = *plugin.GetParam(paramIdx);
  std::optional<double> plain;
  switch (ReadoutUnitOf(paramIdx)) {
  case ReadoutUnit::Speed:
    // The speed and TYPE readers already return normalized positions held to 0..1, so they skip
    // the range handling below.
    return ParseSpeed(plugin, text);
  case ReadoutUnit::TypeBlend:
    return ParseType(flavor, text);
  case ReadoutUnit::Hz:
    plain = ReadHz(text);
    break;
  case ReadoutUnit::Percent:
    plain = ReadPercent(text);
    break;
  case ReadoutUnit::Display:
    plain = ParsePlain(param, text);
    break;
  }
  if (!plain) {
    return std::nullopt;
  }
  // Plain values are held to the parameter's range, then passed through Constrain before
  // normalizing. For example, "50 kHz" typed on a cutoff becomes its maximum.
  return param.ToNormalized(param.Constrain(std::clamp(*plain, param.GetMin(), param.GetMax())));
}
