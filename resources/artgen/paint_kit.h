#pragma once

#include "palette.h"

#include <cairo.h>
#include <cstdint>
#include <string>

// Small drawing helpers shared by the art painters: an owned cairo image, straight-alpha pixel
// writes, deterministic noise and PNG output.
namespace artgen {

class Image {
public:
  Image(int width, int height);
  ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  cairo_t* Cr() const { return cr_; }
  cairo_surface_t* Surface() const { return surface_; }

  // Direct pixel writes (Put, Blend) go between BeginPixels and EndPixels, apart from cairo drawing.
  void BeginPixels();
  void EndPixels();
  // Writes one pixel from a straight (not premultiplied) colour and alpha, both 0..1.
  void Put(int x, int y, Rgb colour, double alpha);
  // Blends a straight colour over the pixel (source-over).
  void Blend(int x, int y, Rgb colour, double alpha);

  [[nodiscard]] bool WritePng(const std::string& path) const;

private:
  int width_;
  int height_;
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

// Hash noise in 0..1, the same for the same inputs on every machine.
double Hash01(std::uint32_t x, std::uint32_t y, std::uint32_t seed);
// Smooth value noise in 0..1 on a lattice of the given period in pixels.
double ValueNoise(double x, double y, double period, std::uint32_t seed);
// Fractal value noise in 0..1 of a few octaves.
double FractalNoise(double x, double y, double period, int octaves, std::uint32_t seed);

double SmoothStep(double edge0, double edge1, double x);

void SetSource(cairo_t* cr, Rgb colour, double alpha = 1.0);

} // namespace artgen
