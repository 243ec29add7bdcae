/*
 * Owns a cairo ARGB32 surface and its context, and adds the pixel access, deterministic noise and
 * PNG export that the painters share. Cairo keeps each pixel as one 32-bit word, with alpha in the
 * top byte and colour premultiplied by alpha. Put and Blend therefore premultiply straight colours
 * on the way in, and WritePng divides alpha out again. Direct pixel work must sit between
 * BeginPixels and EndPixels to stay in step with cairo drawing. Hash01 feeds ValueNoise, which
 * FractalNoise sums over octaves.
 */
#include "paint_kit.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <png.h>
#include <vector>

namespace artgen {

// cr_ is built from surface_, which works only because surface_ is declared before cr_ in the
// class.
Image::Image(int width, int height)
    : width_(width), height_(height),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)), cr_(cairo_create(surface_)) {}

Image::~Image() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

namespace {

std::uint32_t ToByte(double v) {
  return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

// Rows lie stride bytes apart, which may be more than four bytes per pixel of width; there is no
// bounds check here, so callers check.
std::uint32_t* PixelAt(cairo_surface_t* surface, int x, int y) {
  unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
  return reinterpret_cast<std::uint32_t*>(row) + x;
}

} // namespace

// Overwrites the pixel with no blending, and drops off-image coordinates silently. Red 1.0 at
// alpha 0.5 stores alpha 128 and red 128.
void Image::Put(int x, int y, Rgb c, double alpha) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) {
    return;
  }
  const double a = std::clamp(alpha, 0.0, 1.0);
  *PixelAt(surface_, x, y) =
      (ToByte(a) << 24) | (ToByte(c.r * a) << 16) | (ToByte(c.g * a) << 8) | ToByte(c.b * a);
}

void Image::BeginPixels() {
  cairo_surface_flush(surface_);
}

// Tells cairo that its memory changed directly, so later cairo drawing and reads see the writes.
void Image::EndPixels() {
  cairo_surface_mark_dirty(surface_);
}

void Image::Blend(int x, int y, Rgb c, double alpha) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) {
    return;
  }
  const double a = std::clamp(alpha, 0.0, 1.0);
  std::uint32_t* p = PixelAt(surface_, x, y);
  const double da = ((*p >> 24) & 0xff) / 255.0;
  const double dr = ((*p >> 16) & 0xff) / 255.0;
  const double dg = ((*p >> 8) & 0xff) / 255.0;
  const double db = (*p & 0xff) / 255.0;
  // Source-over on premultiplied values: result = source * a + destination * (1 - a) for each
  // channel, alpha included.
  const double keep = 1.0 - a;
  *p = (ToByte(a + da * keep) << 24) | (ToByte(c.r * a + dr * keep) << 16) |
       (ToByte(c.g * a + dg * keep) << 8) | ToByte(c.b * a + db * keep);
}

bool Image::WritePng(const std::string& path) const {
  cairo_surface_flush(surface_);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  std::vector<unsigned char> row(static_cast<std::size_t>(width_) * 4);
  bool ok = png != nullptr && info != nullptr;
  // libpng reports failures by longjmp; nothing with a destructor lives between here and the writes.
  if (ok && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    // Quick compression: the images are rebuilt in every build, and a lighter squeeze costs little size.
    png_set_compression_level(png, 2);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width_), static_cast<png_uint_32>(height_), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    for (int y = 0; y < height_; ++y) {
      const auto* src = reinterpret_cast<const std::uint32_t*>(data + y * stride);
      for (int x = 0; x < width_; ++x) {
        const std::uint32_t p = src[x];
        const std::uint32_t a = p >> 24;
        const auto unpremultiply = [a](std::uint32_t c) {
          // Rounded division by alpha: c = 64 at a = 128 gives (16320 + 64) / 128 = 128. Fully
          // transparent pixels get colour 0, and the cap holds values where c exceeds a.
          return static_cast<unsigned char>(a == 0 ? 0 : std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
        };
        unsigned char* out = &row[static_cast<std::size_t>(x) * 4];
        out[0] = unpremultiply((p >> 16) & 0xff);
        out[1] = unpremultiply((p >> 8) & 0xff);
        out[2] = unpremultiply(p & 0xff);
        out[3] = static_cast<unsigned char>(a);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
  } else {
    ok = false;
  }
  png_destroy_write_struct(png != nullptr ? &png : nullptr, info != nullptr ? &info : nullptr);
  // The file is closed on every path, and a failed close also reports failure.
  return (std::fclose(file) == 0) && ok;
}

// Wrapping 32-bit unsigned mixing gives the same result on every machine; the low 24 bits divided
// by 2^24 give a value in [0, 1).
double Hash01(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
  std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 15;
  h *= 0x2c1b3c6du;
  h ^= h >> 12;
  h *= 0x297a2d39u;
  h ^= h >> 15;
  return (h & 0xffffffu) / 16777216.0;
}

// Blends the four hashed lattice corners bilinearly, with smoothstepped fractions so that cell
// edges show no creases. For example, x = 75 at period 50 gives fx = 1.5, so the result lies
// halfway between corners 1 and 2.
double ValueNoise(double x, double y, double period, std::uint32_t seed) {
  const double fx = x / period;
  const double fy = y / period;
  const double ix = std::floor(fx);
  const double iy = std::floor(fy);
  const double tx = SmoothStep(0.0, 1.0, fx - ix);
  const double ty = SmoothStep(0.0, 1.0, fy - iy);
  const auto at = [&](double cx, double cy) {
    return Hash01(static_cast<std::uint32_t>(static_cast<std::int64_t>(cx)),
                  static_cast<std::uint32_t>(static_cast<std::int64_t>(cy)), seed);
  };
  const double top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * tx;
  const double bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * tx;
  return top + (bottom - top) * ty;
}

// Each octave halves the period and the weight and shifts the seed. Dividing by the weight total
// keeps the result in 0..1; for example, 3 octaves weigh 1, 0.5 and 0.25, for a total of 1.75.
double FractalNoise(double x, double y, double period, int octaves, std::uint32_t seed) {
  double sum = 0.0;
  double weight = 1.0;
  double total = 0.0;
  for (int i = 0; i < octaves; ++i) {
    sum += ValueNoise(x, y, period, seed + static_cast<std::uint32_t>(i) * 101u) * weight;
    total += weight;
    weight *= 0.5;
    period *= 0.5;
  }
  return sum / total;
}

double SmoothStep(double edge0, double edge1, double x) {
  const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

void SetSource(cairo_t* cr, Rgb c, double alpha) {
  cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

} // namespace artgen
