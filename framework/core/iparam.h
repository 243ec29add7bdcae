#pragma once

// One automatable parameter: its kind (list, switch, continuous), range, default, shape, step, label and
// value texts, and its current value. The value is atomic so the audio thread, the UI thread and a
// host's state thread may all touch it; everything else is fixed once the parameter is initialised.

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace iplug {

class IParam {
public:
  enum class Kind { Continuous, Switch, List };

  // How a continuous parameter maps to the normalised range 0..1.
  class Shape {
  public:
    enum class Id { Linear, Exp };
    [[nodiscard]] constexpr Id GetId() const { return id; }

  protected:
    constexpr explicit Shape(Id shapeId) : id(shapeId) {}

  private:
    Id id;
  };
  // value = min + n * (max - min)
  struct ShapeLinear : Shape {
    constexpr ShapeLinear() : Shape(Id::Linear) {}
  };
  // value = min * (max / min)^n; needs min > 0
  struct ShapeExp : Shape {
    constexpr ShapeExp() : Shape(Id::Exp) {}
  };

  // A continuous 0..1 parameter named "" until one of the Init functions runs.
  IParam() = default;
  IParam(const IParam&) = delete;
  IParam& operator=(const IParam&) = delete;

  // Initialisers; run on the constructing thread before the parameter is shared.
  // A list parameter: values 0..N-1 named by valueNames, stepped by 1.
  void InitList(std::string name, int defaultIndex, std::vector<std::string> valueNames,
                std::string label = {});
  // A switch: values 0 and 1 shown as offText and onText, stepped by 1.
  void InitSwitch(std::string name, bool defaultOn, std::string offText = "off", std::string onText = "on",
                  std::string label = {});
  // A continuous parameter; step sets the number of decimals shown (0.01 -> 2) and the editor's nudges.
  void InitContinuous(std::string name, double defaultValue, double min, double max, double step,
                      std::string label = {}, const Shape& shape = ShapeLinear());

  // Fixed facts. Any thread.
  [[nodiscard]] const std::string& GetName() const { return name; }
  [[nodiscard]] const std::string& GetLabel() const { return label; }
  [[nodiscard]] Kind GetKind() const { return kind; }
  [[nodiscard]] Shape::Id GetShape() const { return shape; }
  // List and switch parameters are stepped: values are rounded to whole steps before clamping.
  [[nodiscard]] bool IsStepped() const { return kind != Kind::Continuous; }
  [[nodiscard]] double GetMin() const { return min; }
  [[nodiscard]] double GetMax() const { return max; }
  [[nodiscard]] double GetStep() const { return step; }
  [[nodiscard]] double GetDefault() const { return defaultValue; }
  [[nodiscard]] double GetDefaultNormalized() const { return ToNormalized(defaultValue); }
  // Number of decimals a continuous value is shown with (the decimals of the step); 0 when stepped.
  [[nodiscard]] int GetDisplayPrecision() const;
  // Value names of a list, "off"/"on" texts of a switch; empty for a continuous parameter.
  [[nodiscard]] int NValueTexts() const { return static_cast<int>(valueTexts.size()); }
  [[nodiscard]] const std::string& GetValueText(int index) const;

  // Current value. Any thread.
  [[nodiscard]] double Value() const { return value.load(std::memory_order_relaxed); }
  [[nodiscard]] bool Bool() const { return Value() >= 0.5; }
  [[nodiscard]] int Int() const { return static_cast<int>(Value()); }
  [[nodiscard]] double GetNormalized() const { return ToNormalized(Value()); }

  // Stores Constrain(v) atomically. A value that is not finite changes nothing. Any thread.
  void Set(double plainValue);
  // Stores FromNormalized(n) atomically. A value that is not finite changes nothing. Any thread.
  void SetNormalized(double normalized);
  // Any thread.
  void SetToDefault() { Set(defaultValue); }

  // Pure conversions. Any thread.
  // Stepped kinds round to whole steps (halves away from zero), then every kind clamps to the range.
  [[nodiscard]] double Constrain(double plainValue) const;
  // Plain -> 0..1 through the shape; the result is clamped to 0..1.
  [[nodiscard]] double ToNormalized(double plainValue) const;
  // 0..1 -> plain through the shape (n clamped to 0..1 first); stepped kinds round and clamp.
  [[nodiscard]] double FromNormalized(double normalized) const;

  // Text of a value: a list's value name, a switch's off/on text, a continuous value with
  // GetDisplayPrecision decimals (without the label). Any thread.
  [[nodiscard]] std::string DisplayTextFor(double plainValue) const;
  [[nodiscard]] std::string GetDisplayText() const { return DisplayTextFor(Value()); }

  // Reads a typed text: a value text (case-insensitive) or a number, which may be followed by the
  // label or other text. Returns the constrained plain value, or nothing for text that is neither or a
  // number that is not finite. Any thread.
  [[nodiscard]] std::optional<double> ParseText(std::string_view text) const;

private:
  void InitStepped(Kind steppedKind, std::string paramName, int defaultIndex, std::vector<std::string> texts,
                   std::string unitLabel);

  std::string name;
  std::string label;
  Kind kind = Kind::Continuous;
  Shape::Id shape = Shape::Id::Linear;
  double min = 0.0;
  double max = 1.0;
  double step = 0.001;
  double defaultValue = 0.0;
  std::vector<std::string> valueTexts;
  std::atomic<double> value{0.0};
};

} // namespace iplug
