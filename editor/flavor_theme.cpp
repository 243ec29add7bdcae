#include "editor/flavor_theme.h"

#include <algorithm>
#include <cmath>

const std::array<FlavorTheme, kFlavorCount> kFlavorThemes = {{
    {{255, 220, 213, 192}, {255, 40, 35, 27}, "cream.png", "cream-small.png", "cream-plate.png"},
    {{255, 230, 232, 225}, {255, 37, 48, 30}, "acid.png", "acid-small.png", "acid-plate.png"},
    {{255, 31, 33, 29}, {255, 235, 204, 71}, "sand.png", "sand-small.png", "sand-plate.png"},
    {{255, 25, 28, 27}, {255, 230, 232, 213}, "scream.png", "scream-small.png", "scream-plate.png"},
    {{255, 26, 65, 77}, {255, 220, 235, 232}, "liquid.png", "liquid-small.png", "liquid-plate.png"},
    {{255, 41, 79, 103}, {255, 233, 227, 214}, "chaos.png", "chaos-small.png", "chaos-plate.png"},
    {{255, 231, 227, 209}, {255, 40, 64, 73}, "gate.png", "gate-small.png", "gate-plate.png"},
    {{255, 196, 202, 203}, {255, 33, 40, 36}, "twin.png", "twin-small.png", "twin-plate.png"},
    {{255, 150, 163, 135}, {255, 36, 44, 30}, "comb.png", "comb-small.png", "comb-plate.png"},
    {{255, 92, 33, 36}, {255, 240, 226, 198}, "wah.png", "wah-small.png", "wah-plate.png"},
    {{255, 62, 50, 128}, {255, 226, 222, 252}, "chip.png", "chip-small.png", "chip-plate.png"},
}};

const std::array<const char*, kFlavorCount> kFlavorGrainArt = {
    "cream-grain.png",  "acid-grain.png",  "sand-grain.png", "scream-grain.png",
    "liquid-grain.png", "chaos-grain.png", "gate-grain.png", "twin-grain.png",
    "comb-grain.png",   "wah-grain.png",   "chip-grain.png"};

const std::array<int, kFlavorCount> kIllustrationSlotOfFlavor = {0, 1, 3, 4, 5, 6, 7, 2, 8, 9, 10};

const std::array<const char*, kFlavorCount> kIllustrationArtOfSlot = {
    "cream-printed-v1.png",  "acid-printed-v1.png",   "twin-printed-v1.png",  "sand-printed-v1.png",
    "scream-printed-v1.png", "liquid-printed-v1.png", "chaos-printed-v1.png", "gate-printed-v1.png",
    "comb-printed-v1.png",   "wah-printed-v1.png",    "chip-printed-v1.png"};

int FlavorIndexFromValue(double flavorValue) {
  if (!(flavorValue > 0.0)) {
    return 0; // negative values and NaN select CREAM
  }
  if (flavorValue >= kFlavorCount - 1) {
    return kFlavorCount - 1;
  }
  return static_cast<int>(std::trunc(flavorValue));
}

const FlavorTheme& ThemeForFlavor(int flavor) {
  return kFlavorThemes[static_cast<std::size_t>(std::clamp(flavor, 0, kFlavorCount - 1))];
}

std::string KnobBaseArt(const std::string& knobArt) {
  std::string base = knobArt;
  base.replace(base.size() - 4, 4, "-base.png");
  return base;
}

std::vector<std::string> ArtOfFlavor(int flavor) {
  const FlavorTheme& row = ThemeForFlavor(flavor);
  const auto f = static_cast<std::size_t>(std::clamp(flavor, 0, kFlavorCount - 1));
  std::vector<std::string> names;
  if (row.plateArt != nullptr) {
    names.emplace_back(row.plateArt);
  }
  names.emplace_back(kIllustrationArtOfSlot[static_cast<std::size_t>(kIllustrationSlotOfFlavor[f])]);
  if (flavor == kFlavorTwin) {
    names.emplace_back(kTwinDualIllustrationArt);
  }
  names.emplace_back(kFlavorGrainArt[f]);
  for (const char* knob : {row.knobArt, row.smallKnobArt}) {
    if (knob != nullptr) {
      names.emplace_back(knob);
      names.push_back(KnobBaseArt(knob));
    }
  }
  return names;
}

std::vector<std::string> ArtOfOtherFlavors(int flavor) {
  std::vector<std::string> names;
  for (int step = 1; step < kFlavorCount; ++step) {
    const std::vector<std::string> art = ArtOfFlavor((flavor + step) % kFlavorCount);
    names.insert(names.end(), art.begin(), art.end());
  }
  return names;
}
