/*
 * Holds one parameter's plain value in an atomic and converts it to and from the normalised 0..1
 * range and text. Every path that stores a value runs it through Constrain, which snaps stepped
 * parameters to whole steps and clamps into min..max. The exponential shape maps logarithmically
 * when min is positive, and linearly otherwise. List and switch parameters have one value text per
 * index, and the index is the plain value minus min.
 */
#include "framework/core/iparam.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <utility>

namespace iplug {
namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0) {
    text.remove_suffix(1);
  }
  return text;
}

} // namespace

// Here min is 0 and max is the last index, so an empty text list gives the range 0..0 and every
// value becomes 0.
void IParam::InitStepped(Kind steppedKind, std::string paramName, int defaultIndex,
                         std::vector<std::string> texts, std::string unitLabel) {
  name = std::move(paramName);
  label = std::move(unitLabel);
  kind = steppedKind;
  shape = Shape::Id::Linear;
  min = 0.0;
  max = texts.empty() ? 0.0 : static_cast<double>(texts.size() - 1);
  step = 1.0;
  valueTexts = std::move(texts);
  // The default index is clamped too: 5 with three texts becomes 2.
  defaultValue = Constrain(static_cast<double>(defaultIndex));
  value.store(defaultValue, std::memory_order_relaxed);
}

void IParam::InitList(std::string paramName, int defaultIndex, std::vector<std::string> valueNames,
                      std::string unitLabel) {
  InitStepped(Kind::List, std::move(paramName), defaultIndex, std::move(valueNames), std::move(unitLabel));
}

void IParam::InitSwitch(std::string paramName, bool defaultOn, std::string offText, std::string onText,
                        std::string unitLabel) {
  InitStepped(Kind::Switch, std::move(paramName), defaultOn ? 1 : 0, {std::move(offText), std::move(onText)},
              std::move(unitLabel));
}

void IParam::InitContinuous(std::string paramName, double defaultPlain, double minimum, double maximum,
                            double stepSize, std::string unitLabel, const Shape& valueShape) {
  name = std::move(paramName);
  label = std::move(unitLabel);
  kind = Kind::Continuous;
  shape = valueShape.GetId();
  min = minimum;
  max = maximum;
  step = stepSize;
  valueTexts.clear();
  defaultValue = Constrain(defaultPlain);
  value.store(defaultValue, std::memory_order_relaxed);
}

int IParam::GetDisplayPrecision() const {
  // Stepped parameters show their texts, and a step that is zero, negative or NaN gives no
  // decimals.
  if (IsStepped() || !(step > 0.0)) {
    return 0;
  }
  // Finds the fewest decimals that show the step exactly. A step of 0.25 scales to 2.5 at one
  // decimal and to 25 at two, so the result is 2. Steps with no short decimal form get 8.
  for (int decimals = 0; decimals < 8; ++decimals) {
    const double scaled = step * std::pow(10.0, decimals);
    if (std::fabs(scaled - std::round(scaled)) < 1e-9 * std::max(1.0, scaled)) {
      return decimals;
    }
  }
  return 8;
}

const std::string& IParam::GetValueText(int index) const {
  static const std::string kNone;
  return index >= 0 && index < NValueTexts() ? valueTexts[static_cast<std::size_t>(index)] : kNone;
}

void IParam::Set(double plainValue) {
  if (std::isfinite(plainValue)) {
    value.store(Constrain(plainValue), std::memory_order_relaxed);
  }
}

void IParam::SetNormalized(double normalized) {
  if (std::isfinite(normalized)) {
    value.store(FromNormalized(normalized), std::memory_order_relaxed);
  }
}

double IParam::Constrain(double plainValue) const {
  double v = plainValue;
  if (IsStepped()) {
    // Rounds to the nearest step counted from min: with min 0 and step 1, 2.6 becomes 3.
    v = min + std::round((v - min) / step) * step;
  }
  // Written so that a NaN comes out as min rather than escaping.
  return v > min ? std::min(v, max) : min;
}

double IParam::ToNormalized(double plainValue) const {
  // An empty or inverted range maps everything to 0 instead of dividing by zero.
  if (!(max > min)) {
    return 0.0;
  }
  const double v = std::clamp(plainValue, min, max);
  double n = 0.0;
  if (shape == Shape::Id::Exp && min > 0.0) {
    // Logarithmic: with min 20 and max 20000, a value of 632 comes out at about 0.5.
    n = std::log(v / min) / std::log(max / min);
  } else {
    n = (v - min) / (max - min);
  }
  return std::clamp(n, 0.0, 1.0);
}

double IParam::FromNormalized(double normalized) const {
  // Written so that a NaN becomes 0.
  const double n = normalized > 0.0 ? std::min(normalized, 1.0) : 0.0;
  double v = 0.0;
  if (shape == Shape::Id::Exp && min > 0.0) {
    v = min * std::pow(max / min, n);
  } else {
    v = min + n * (max - min);
  }
  return Constrain(v);
}

std::string IParam::DisplayTextFor(double plainValue) const {
  if (IsStepped()) {
    // The index counts from min; Constrain has already snapped the value to a whole step.
    const auto index = static_cast<int>(Constrain(plainValue) - min);
    return GetValueText(index);
  }
  std::array<char, 64> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), plainValue,
                                          std::chars_format::fixed, GetDisplayPrecision());
  if (error != std::errc()) {
    return {};
  }
  return std::string(buffer.data(), end);
}

std::optional<double> IParam::ParseText(std::string_view text) const {
  const std::string_view trimmed = TrimSpaces(text);
  // Value texts match first, ignoring case and surrounding spaces, so typing a switch's on text in
  // any case gives 1.
  for (int i = 0; i < NValueTexts(); ++i) {
    if (EqualsIgnoringCase(trimmed, valueTexts[static_cast<std::size_t>(i)])) {
      return Constrain(min + i);
    }
  }
  std::string_view number = trimmed;
  // from_chars accepts no leading plus sign, so it is dropped here.
  if (!number.empty() && number.front() == '+') {
    number.remove_prefix(1);
  }
  double parsed = 0.0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), parsed);
  // Rejects text with no number and infinities. Characters after the number are accepted, so "3
  // dB" reads as 3.
  if (error != std::errc() || end == number.data() || !std::isfinite(parsed)) {
    return std::nullopt;
  }
  return Constrain(parsed);
}

} // namespace iplug
