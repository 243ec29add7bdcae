#pragma once

#include "paint_kit.h"
#include "palette.h"
#include "product_info.h"

#include <array>

// The painters of the flavor art, one per kind of image.
namespace artgen {

constexpr int kKnobColumns = 12;
constexpr int kKnobRows = 11;
constexpr int kKnobFrames = 129;
constexpr int kBigKnobCell = 192;
constexpr int kSmallKnobCell = 128;
using product::kPlateHeight;
using product::kPlateWidth;
constexpr int kGrainSize = 320;
constexpr int kPrintedWidth = 460;
constexpr int kPrintedHeight = 640;

// 129 frames of the knob turning through 270 degrees, clockwise from 7:30 to 4:30, in reading order.
void PaintKnobSheet(Image& sheet, int cell, const FlavorPalette& palette);
// What stays still under the turning knob: its shadow, collar and scale.
void PaintKnobBase(Image& base, const FlavorPalette& palette);
// The anodised metal plate of the back face.
void PaintPlate(Image& plate, const FlavorPalette& palette);
// Mostly transparent film grain laid over the backdrop around the plate.
void PaintGrain(Image& grain, const FlavorPalette& palette, int flavorIndex);
// The colours along the four edges of a printed face, which the editor's backdrop continues beyond
// the plate: 16 per edge (left and right top to bottom, top and bottom left to right), each the
// average of a 16-pixel-deep strip along one sixteenth of the edge, with shared corners equal.
struct EdgeRamps {
  std::array<std::array<Rgb, 16>, 4> ramps; // left, right, top, bottom
};

// The printed front face; dual adds the two-channel layout of TWIN's dual mode. Returns its edge ramps.
EdgeRamps PaintPrinted(Image& printed, const FlavorPalette& palette, int flavorIndex, bool dual);

} // namespace artgen
