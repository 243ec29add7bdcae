/*
 * Provides small colour arithmetic on 0..1 RGB triples and the fixed table of each flavor's
 * colours and motif. The table is built once, on the first call to FlavorPalettes, and is shared
 * by reference after that. Its names come from the engine's flavor names through FileName.
 */
#include "palette.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

namespace artgen {

// Indexes the engine's name table by the flavor's number. tolower gets an unsigned char because a
// negative char is outside its allowed input.
std::string FileName(fe::FlavorId flavor) {
  std::string name = fe::kFlavorNames[static_cast<std::size_t>(flavor)];
  std::transform(name.begin(), name.end(), name.begin(),
                 [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  return name;
}

// Maps byte values 0..255 onto 0..1, so 255 gives 1.0; the inputs are not clamped.
Rgb FromBytes(int r, int g, int b) {
  return {r / 255.0, g / 255.0, b / 255.0};
}

// Linear interpolation: t = 0 returns a and t = 1 returns b, while t outside 0..1 extrapolates
// without clamping.
Rgb Mix(Rgb a, Rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Unlike Mix, the result is clamped, so a factor above 1 brightens the colour until its channels
// saturate at 1.
Rgb Scale(Rgb c, double factor) {
  return {std::clamp(c.r * factor, 0.0, 1.0), std::clamp(c.g * factor, 0.0, 1.0),
          std::clamp(c.b * factor, 0.0, 1.0)};
}

// The weights sum to 1, so the result stays in 0..1. The painters call a background dark below
// 0.45: bytes 31, 33, 29 give about 0.125, while 220, 213, 192 give about 0.83.
double Luma(Rgb c) {
  return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
}

const std::array<FlavorPalette, kFlavorCount>& FlavorPalettes() {
  // A function-local static, initialised once on first use. Each entry lists name, background,
  // ink, accent, knob body, knob cap, knob pointer and motif, in that order.
  static const std::array<FlavorPalette, kFlavorCount> palettes = fe::PerFlavor<FlavorPalette>({
      {FileName(fe::kFlavorCream), FromBytes(220, 213, 192), FromBytes(40, 35, 27), FromBytes(176, 84, 52),
       FromBytes(48, 38, 30), FromBytes(214, 206, 190), FromBytes(150, 62, 36), Motif::ResponseCurve},
      {FileName(fe::kFlavorAcid), FromBytes(230, 232, 225), FromBytes(37, 48, 30), FromBytes(150, 186, 24),
       FromBytes(34, 36, 34), FromBytes(206, 210, 206), FromBytes(96, 132, 10), Motif::Squelch},
      {FileName(fe::kFlavorSand), FromBytes(31, 33, 29), FromBytes(235, 204, 71), FromBytes(235, 204, 71),
       FromBytes(22, 22, 20), FromBytes(214, 182, 112), FromBytes(40, 34, 20), Motif::Dunes},
      {FileName(fe::kFlavorScream), FromBytes(25, 28, 27), FromBytes(230, 232, 213), FromBytes(214, 52, 40),
       FromBytes(20, 20, 20), FromBytes(150, 154, 156), FromBytes(226, 58, 44), Motif::Shriek},
      {FileName(fe::kFlavorLiquid), FromBytes(26, 65, 77), FromBytes(220, 235, 232), FromBytes(120, 214, 210),
       FromBytes(14, 40, 48), FromBytes(200, 214, 218), FromBytes(16, 84, 96), Motif::Ripples},
      {FileName(fe::kFlavorChaos), FromBytes(41, 79, 103), FromBytes(233, 227, 214), FromBytes(236, 142, 62),
       FromBytes(226, 218, 200), FromBytes(190, 196, 200), FromBytes(222, 112, 42), Motif::Attractor},
      {FileName(fe::kFlavorGate), FromBytes(231, 227, 209), FromBytes(40, 64, 73), FromBytes(214, 108, 44),
       FromBytes(40, 60, 68), FromBytes(204, 206, 204), FromBytes(236, 130, 60), Motif::Pulses},
      {FileName(fe::kFlavorTwin), FromBytes(196, 202, 203), FromBytes(33, 40, 36), FromBytes(58, 122, 110),
       FromBytes(28, 30, 30), FromBytes(212, 214, 214), FromBytes(28, 32, 30), Motif::Twins},
      {FileName(fe::kFlavorComb), FromBytes(150, 163, 135), FromBytes(36, 44, 30), FromBytes(120, 70, 40),
       FromBytes(232, 224, 200), FromBytes(206, 178, 116), FromBytes(44, 50, 36), Motif::Comb},
      {FileName(fe::kFlavorWah), FromBytes(92, 33, 36), FromBytes(240, 226, 198), FromBytes(234, 168, 80),
       FromBytes(238, 226, 200), FromBytes(210, 210, 206), FromBytes(120, 30, 34), Motif::Sweep},
      {FileName(fe::kFlavorChip), FromBytes(62, 50, 128), FromBytes(226, 222, 252), FromBytes(110, 230, 220),
       FromBytes(34, 26, 70), FromBytes(204, 202, 220), FromBytes(84, 52, 170), Motif::Steps},
  });
  return palettes;
}

} // namespace artgen
