#pragma once

// Each flavor's look: its colours and the names of its art. Every painter of the editor takes its
// colours from here; the bitmaps are loaded by name from the embedded resources. The art of a flavor is
// named after the engine's name of the flavor in lower case ("cream.png", "cream-plate.png"), as the art
// generator names the files.

#include "engine/params.h"
#include "framework/graphics/value_types.h"

#include <array>
#include <string>
#include <vector>

struct FlavorTheme {
  iplug::IColor background; // window fill, foreground of vector controls, halo of knob texts
  iplug::IColor ink;        // all text and line work drawn on the plate
  const char* knobArt;      // knob sprite sheet
  const char* smallKnobArt; // small knob sprite sheet
  const char* plateArt;     // plate picture drawn over the 460x652 plate
};

// Indexed by flavor 0..10 (fe::FlavorId).
extern const std::array<FlavorTheme, fe::kFlavorCount> kFlavorThemes;
// Grain tiles, by flavor.
extern const std::array<const char*, fe::kFlavorCount> kFlavorGrainArt;
// Printed illustrations, by flavor (res::kIllustrationSlotOfFlavor gives each its cuts).
extern const std::array<const char*, fe::kFlavorCount> kFlavorIllustrationArt;
// TWIN's second illustration, shown in its dual mode.
extern const char* const kTwinDualIllustrationArt;

// A FLAVOR parameter value as a flavor index: truncated towards zero and clamped to 0..10. Any thread.
[[nodiscard]] int FlavorIndexFromValue(double flavorValue);
// The theme row of a flavor index, clamped to 0..10 first. Any thread.
[[nodiscard]] const FlavorTheme& ThemeForFlavor(int flavor);
// The shadow-free base drawn under each frame of a knob sheet: "cream.png" -> "cream-base.png".
[[nodiscard]] std::string KnobBaseArt(const std::string& knobArt);
// Every image the editor shows for a flavor (plate, grain, illustrations, knob sheets and their bases).
[[nodiscard]] std::vector<std::string> ArtOfFlavor(int flavor);
