/*
 * Answers questions about a parameter's discrete values and looks up a plug-in's parameter by
 * index with bounds checks; each function only reads and keeps no state.
 */
#include "framework/graphics/param_facts.h"

namespace iplug::igraphics {

int ParamStepCount(const IParam& param) {
  if (!param.IsStepped()) {
    return 0;
  }
  if (param.NValueTexts() > 0) {
    return param.NValueTexts();
  }
  // A stepped switch with no value texts still has two values; any other stepped parameter without
  // texts counts as 0.
  return param.GetKind() == IParam::Kind::Switch ? 2 : 0;
}

std::vector<std::string> ParamValueNames(const IParam& param) {
  std::vector<std::string> names;
  if (param.IsStepped()) {
    for (int i = 0; i < param.NValueTexts(); ++i) {
      names.push_back(param.GetValueText(i));
    }
  }
  return names;
}

const IParam* FindParam(const Plugin* plugin, int paramIdx) {
  return plugin && paramIdx >= 0 && paramIdx < plugin->NParams() ? plugin->GetParam(paramIdx) : nullptr;
}

} // namespace iplug::igraphics
