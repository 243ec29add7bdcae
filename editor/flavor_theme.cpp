/*
 * Builds the per-flavor look tables. Each flavor's background and ink colours are paired with
 * image file names made from the engine's flavor name, and the pairs fill the exported theme,
 * grain and illustration arrays. The name strings live in function-local statics, so the const
 * char* pointers stored in those arrays stay valid for the whole program. FlavorIndexFromValue and
 * ThemeForFlavor turn a parameter value or an index into a table row. ArtOfFlavor lists every file
 * a flavor needs, including the knob bases.
 */
#include "editor/flavor_theme.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <string>

namespace {

// Every image name of one flavor, from the engine's name of the flavor.
struct FlavorArtNames {
  std::string knob;
  std::string smallKnob;
  std::string plate;
  std::string grain;
  std::string illustration;
};

// Lower-cases the flavor's engine name and appends suffix and ".png", so CREAM with "-plate" gives
// "cream-plate.png". flavor must be a valid index into fe::kFlavorNames.
std::string ArtName(int flavor, const char* suffix) {
  std::string name = fe::kFlavorNames[static_cast<std::size_t>(flavor)];
  std::transform(name.begin(), name.end(), name.begin(),
                 [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  return name + suffix + ".png";
}

const std::array<FlavorArtNames, fe::kFlavorCount>& ArtNames() {
  // Built once on the first call, so the globals below that call ArtNames() while they initialise
  // find it ready, and its strings outlive every pointer taken from them.
  static const std::array<FlavorArtNames, fe::kFlavorCount> names = [] {
    std::array<FlavorArtNames, fe::kFlavorCount> all;
    for (int f = 0; f < fe::kFlavorCount; ++f) {
      all[static_cast<std::size_t>(f)] = {ArtName(f, ""), ArtName(f, "-small"), ArtName(f, "-plate"),
                                          ArtName(f, "-grain"), ArtName(f, "-printed-v1")};
    }
    return all;
  }();
  return names;
}

// The colours of each flavor, background then ink.
using ColourPair = std::array<iplug::IColor, 2>;
constexpr std::array<ColourPair, fe::kFlavorCount> kFlavorColours = fe::PerFlavor<ColourPair>({
    {{{255, 220, 213, 192}, {255, 40, 35, 27}}},
    {{{255, 230, 232, 225}, {255, 37, 48, 30}}},
    {{{255, 31, 33, 29}, {255, 235, 204, 71}}},
    {{{255, 25, 28, 27}, {255, 230, 232, 213}}},
    {{{255, 26, 65, 77}, {255, 220, 235, 232}}},
    {{{255, 41, 79, 103}, {255, 233, 227, 214}}},
    {{{255, 231, 227, 209}, {255, 40, 64, 73}}},
    {{{255, 196, 202, 203}, {255, 33, 40, 36}}},
    {{{255, 150, 163, 135}, {255, 36, 44, 30}}},
    {{{255, 92, 33, 36}, {255, 240, 226, 198}}},
    {{{255, 62, 50, 128}, {255, 226, 222, 252}}},
});

// Calls make once per flavor, in flavor order, with that flavor's colour pair and art names, to
// fill one exported table.
template <class Row, class Make>
std::array<Row, fe::kFlavorCount> ByFlavor(Make make) {
  std::array<Row, fe::kFlavorCount> rows{};
  for (std::size_t f = 0; f < rows.size(); ++f) {
    rows[f] = make(kFlavorColours[f], ArtNames()[f]);
  }
  return rows;
}

} // namespace

const std::array<FlavorTheme, fe::kFlavorCount> kFlavorThemes =
    ByFlavor<FlavorTheme>([](const auto& colours, const FlavorArtNames& art) {
      // The theme keeps pointers into the ArtNames() strings rather than copies of them.
      return FlavorTheme{colours[0], colours[1], art.knob.c_str(), art.smallKnob.c_str(), art.plate.c_str()};
    });

const std::array<const char*, fe::kFlavorCount> kFlavorGrainArt =
    ByFlavor<const char*>([](const auto&, const FlavorArtNames& art) { return art.grain.c_str(); });

const std::array<const char*, fe::kFlavorCount> kFlavorIllustrationArt =
    ByFlavor<const char*>([](const auto&, const FlavorArtNames& art) { return art.illustration.c_str(); });

const char* const kTwinDualIllustrationArt = [] {
  static const std::string name = ArtName(fe::kFlavorTwin, "-dual-printed-v1");
  return name.c_str();
}();

int FlavorIndexFromValue(double flavorValue) {
  // The negated test also catches NaN, because NaN > 0 is false.
  if (!(flavorValue > 0.0)) {
    return 0; // negative values and NaN select CREAM
  }
  // Values at or above the last index clamp to it, so 10.0 and 12.3 both give 10. Below that,
  // values truncate, so 3.7 gives 3.
  if (flavorValue >= fe::kFlavorCount - 1) {
    return fe::kFlavorCount - 1;
  }
  return static_cast<int>(std::trunc(flavorValue));
}

const FlavorTheme& ThemeForFlavor(int flavor) {
  return kFlavorThemes[static_cast<std::size_t>(std::clamp(flavor, 0, fe::kFlavorCount - 1))];
}

std::string KnobBaseArt(const std::string& knobArt) {
  std::string base = knobArt;
  // Swaps the last four characters, expected to be ".png", for "-base.png". The name must be at
  // least four characters long.
  base.replace(base.size() - 4, 4, "-base.png");
  return base;
}

std::vector<std::string> ArtOfFlavor(int flavor) {
  const FlavorTheme& row = ThemeForFlavor(flavor);
  // Uses the same clamp as ThemeForFlavor, so the grain and illustration lookups stay in range for
  // any int.
  const auto f = static_cast<std::size_t>(std::clamp(flavor, 0, fe::kFlavorCount - 1));
  std::vector<std::string> names;
  if (row.plateArt != nullptr) {
    names.emplace_back(row.plateArt);
  }
  names.emplace_back(kFlavorIllustrationArt[f]);
  // Compares the unclamped flavor, so only the exact TWIN index adds the dual illustration.
  if (flavor == fe::kFlavorTwin) {
    names.emplace_back(kTwinDualIllustrationArt);
  }
  names.emplace_back(kFlavorGrainArt[f]);
  // Each knob sheet is followed by its base image. The final order is plate, illustration, TWIN's
  // dual illustration, grain, knob, knob base, small knob, small knob base.
  for (const char* knob : {row.knobArt, row.smallKnobArt}) {
    if (knob != nullptr) {
      names.emplace_back(knob);
      names.push_back(KnobBaseArt(knob));
    }
  }
  return names;
}
