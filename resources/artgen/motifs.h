#pragma once

#include "palette.h"

#include <cairo.h>

// The line drawing that identifies each flavor, printed on its front face.
namespace artgen {

struct Box {
  double x, y, w, h;
};

// Draws the motif as ink line work within the box; the accent colour marks its one coloured detail.
void DrawMotif(cairo_t* cr, Motif motif, Box box, Rgb ink, Rgb accent);

} // namespace artgen
