#pragma once

// Each flavor's look: its colours and the names of its art. Every painter of the editor takes its
// colours from here; the bitmaps are loaded by name from the embedded resources.

#include "framework/graphics/value_types.h"

#include <array>
#include <string>
#include <vector>

inline constexpr int kFlavorCount = 11;
inline constexpr int kFlavorTwin = 7;

struct FlavorTheme {
  iplug::IColor background; // window fill, foreground of vector controls, halo of knob texts
  iplug::IColor ink;        // all text and line work drawn on the plate
  const char* knobArt;      // knob sprite sheet
  const char* smallKnobArt; // small knob sprite sheet
  const char* plateArt;     // plate picture drawn over the 460x652 plate
};

// Indexed by flavor 0..10 (fe::FlavorId).
extern const std::array<FlavorTheme, kFlavorCount> kFlavorThemes;
// Grain tiles, by flavor.
extern const std::array<const char*, kFlavorCount> kFlavorGrainArt;
// Illustrations live in eleven slots; kIllustrationSlotOfFlavor maps a flavor to its slot.
extern const std::array<int, kFlavorCount> kIllustrationSlotOfFlavor;
extern const std::array<const char*, kFlavorCount> kIllustrationArtOfSlot;
// TWIN's second illustration, shown in its dual mode.
inline constexpr const char* kTwinDualIllustrationArt = "twin-dual-printed-v1.png";

// A FLAVOR parameter value as a flavor index: truncated towards zero and clamped to 0..10. Any thread.
[[nodiscard]] int FlavorIndexFromValue(double flavorValue);
// The theme row of a flavor index, clamped to 0..10 first. Any thread.
[[nodiscard]] const FlavorTheme& ThemeForFlavor(int flavor);
// The shadow-free base drawn under each frame of a knob sheet: "cream.png" -> "cream-base.png".
[[nodiscard]] std::string KnobBaseArt(const std::string& knobArt);
// Every image the editor shows for a flavor (plate, grain, illustrations, knob sheets and their bases).
[[nodiscard]] std::vector<std::string> ArtOfFlavor(int flavor);
// The art of every flavor but `flavor`, the ones after it first (the order the selector steps through).
[[nodiscard]] std::vector<std::string> ArtOfOtherFlavors(int flavor);
