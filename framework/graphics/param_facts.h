// The parameter facts the controls and prompts need, read from the plug-in's IParam. UI thread only.
#pragma once

#include "framework/core/iparam.h"
#include "framework/core/iplugbase.h"

#include <string>
#include <vector>

namespace iplug::igraphics {

// Number of distinct values of a list or switch parameter; 0 for a continuous one.
int ParamStepCount(const IParam& param);
// The value names of a list or switch parameter in value order; empty for a continuous one.
std::vector<std::string> ParamValueNames(const IParam& param);
// The parameter of an index, or null when there is no plug-in or the index is out of range.
const IParam* FindParam(const Plugin* plugin, int paramIdx);

} // namespace iplug::igraphics
