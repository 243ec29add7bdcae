/*
 * Finds which factory preset the present sound matches, comparing only sound parameters within a
 * relative tolerance, and falls back to the last recalled preset while the state serial is
 * unchanged.
 */
#include "editor/factory_preset_navigation.h"

#include "engine/params.h"
#include "plugin/factory_presets.h"
#include "plugin/tarragon.h"

#include <algorithm>
#include <cmath>

bool PresetValueMatches(double v, double x) {
  // The tolerance is relative with a floor of 1: x = 0.5 allows 1e-6, while x = 2000 allows 0.002.
  return std::abs(v - x) <= std::max(std::abs(x), 1.0) * 0.000001;
}

bool IsSoundParam(int paramId) {
  return paramId >= 0 && paramId < fe::kParamPerfXy && paramId != fe::kParamPing;
}

int FindMatchingFactoryPreset(const Tarragon& plugin) {
  const FactoryPreset* presets = GetFactoryPresets();
  for (int k = 0; k < kFactoryPresetCount; ++k) {
    bool matches = true;
    // Parameters from kParamPerfXy on are never compared, and the first preset that matches wins.
    for (int id = 0; id < fe::kParamPerfXy && matches; ++id) {
      matches = !IsSoundParam(id) || PresetValueMatches(plugin.GetParam(id)->Value(),
                                                        presets[k].values[static_cast<std::size_t>(id)]);
    }
    if (matches) {
      return k;
    }
  }
  return -1;
}

int CurrentFactoryPresetIndex(const Tarragon& plugin) {
  const int match = FindMatchingFactoryPreset(plugin);
  if (match >= 0) {
    return match;
  }
  // An unchanged serial means no state has been read since the recall.
  if (plugin.stateSerial.load(std::memory_order_relaxed) == plugin.serialAtRecall) {
    return plugin.lastRecalledPreset;
  }
  return -1;
}
