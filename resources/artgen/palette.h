#pragma once

#include "engine/params.h"

#include <array>
#include <string>

// The colours each flavor's art is drawn in. Background and ink are the editor's theme colours for
// the flavor; the knob colours and the accent give each flavor its own hardware.
namespace artgen {

struct Rgb {
  double r = 0.0; // 0..1
  double g = 0.0;
  double b = 0.0;
};

Rgb FromBytes(int r, int g, int b);
Rgb Mix(Rgb a, Rgb b, double t);
Rgb Scale(Rgb c, double factor);
double Luma(Rgb c);

enum class Motif {
  ResponseCurve,
  Squelch,
  Dunes,
  Shriek,
  Ripples,
  Attractor,
  Pulses,
  Twins,
  Comb,
  Sweep,
  Steps
};

struct FlavorPalette {
  std::string name; // lower case, the prefix of every image of the flavor
  Rgb background;
  Rgb ink;
  Rgb accent;
  Rgb knobBody;    // the knurled skirt
  Rgb knobCap;     // the brushed metal cap
  Rgb knobPointer; // the engraved line and the skirt mark
  Motif motif;
};

using fe::kFlavorCount;

// The engine's name of a flavor in lower case: the prefix of every image of the flavor, as the editor
// looks them up.
std::string FileName(fe::FlavorId flavor);

// By flavor number (fe::FlavorId).
const std::array<FlavorPalette, kFlavorCount>& FlavorPalettes();

} // namespace artgen
