#pragma once

// The 23 factory presets: one neutral starting point and two sounds for each flavor. Built once per
// process on first use and never changed afterwards; any thread may read the table then.

#include "plugin/state_chunk.h"

inline constexpr int kFactoryPresetCount = 23;

struct FactoryPreset {
  const char* name = "";
  const char* hint = ""; // the material the preset is made for; not displayed
  ParamValues values{};
};

// Fills table: every value starts at its default, then each preset's own values, SPEED computed from a
// release time or a wave rate. Called only through GetFactoryPresets.
void BuildFactoryPresets(FactoryPreset (&table)[kFactoryPresetCount]);

// The table, built on the first call (safe when several threads call first at once). Any thread.
[[nodiscard]] const FactoryPreset* GetFactoryPresets();
