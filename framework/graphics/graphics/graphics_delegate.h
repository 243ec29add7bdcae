// What the graphics layer needs from the plug-in: parameter facts for prompts and stepping, and the three
// editor gesture hooks. The plug-in base implements it; tests use a fake. UI thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace iplug {

class IGraphicsDelegate {
public:
  virtual ~IGraphicsDelegate() = default;

  virtual int NParams() const = 0;
  virtual double GetParamNormalized(int paramIdx) const = 0;
  virtual double GetParamDefaultNormalized(int paramIdx) const = 0;
  // Number of distinct values of a stepped parameter (list, switch, integer), 0 for a continuous one.
  virtual int GetParamStepCount(int paramIdx) const = 0;
  // The value names of a list or switch parameter, in value order; empty for the others.
  virtual std::vector<std::string> GetParamValueNames(int paramIdx) const = 0;
  // The parameter's current value as the editor shows it.
  virtual std::string GetParamDisplayText(int paramIdx) const = 0;
  // Typed text (a number in the parameter's plain unit) to a normalised value; empty when unparsable.
  virtual std::optional<double> ParamTextToNormalized(int paramIdx, std::string_view text) const = 0;

  virtual void BeginEditFromEditor(int paramIdx) = 0;
  virtual void SendValueFromEditor(int paramIdx, double normalized) = 0;
  virtual void EndEditFromEditor(int paramIdx) = 0;
};

} // namespace iplug
