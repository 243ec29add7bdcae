// Fonts loaded from resource bytes: FreeType faces for cairo's rasteriser and HarfBuzz fonts for shaping,
// so that GPOS kerning (the only kerning some fonts carry) is applied. Characters a font lacks (CJK in a
// preset name, say) are shaped with a system font that has them, found through fontconfig. UI thread only.
#pragma once

#include "framework/graphics/resource_lookup.h"
#include "framework/graphics/value_types.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

typedef struct _cairo_font_face cairo_font_face_t;

namespace iplug::igraphics {

class Font;

struct ShapedGlyph {
  unsigned index = 0;
  const Font* font = nullptr; // the font the index belongs to
  float x = 0.f;              // pen position relative to the text origin, in px
  float y = 0.f;
};

struct ShapedText {
  std::vector<ShapedGlyph> glyphs;
  float advance = 0.f;
};

class Font {
public:
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Null when the bytes are not a font FreeType and HarfBuzz accept. `faceIndex` picks a face of a
  // collection.
  [[nodiscard]] static std::unique_ptr<Font> FromBytes(ResourceBytes bytes, int faceIndex = 0);

  // Shapes the text with this font, and the characters it lacks with a system font that has them. The
  // last text shaped is kept: a text drawn several times over (a halo's copies) is shaped once. UI thread.
  ShapedText Shape(std::string_view utf8, float sizePx) const;
  bool HasGlyph(char32_t c) const;
  // Shapes a part of the text with this font alone, appending at pen x; returns the new pen x. The whole
  // text is given as context for the shaper.
  float ShapeRun(std::string_view text, std::size_t from, std::size_t to, float sizePx, float penX,
                 ShapedText& out) const;
  float Ascent(float sizePx) const { return mAscentEm * sizePx; }
  float Descent(float sizePx) const { return mDescentEm * sizePx; } // negative below the baseline
  cairo_font_face_t* CairoFace() const { return mCairoFace; }

private:
  Font() = default;
  struct Native;
  std::unique_ptr<Native> mNative;
  std::vector<unsigned char> mBytes; // FreeType and HarfBuzz read from this copy for the font's life
  cairo_font_face_t* mCairoFace = nullptr;
  float mAscentEm = 0.f;
  float mDescentEm = 0.f;
  mutable std::string mLastText;
  mutable float mLastSize = -1.f;
  mutable ShapedText mLastShaped;
};

// Where a text of one style lands inside a rectangle.
struct TextPlacement {
  ShapedText shaped;
  float originX = 0.f;
  float baselineY = 0.f;
  IRECT box; // advance width by (ascent - descent), placed by the alignment
};

TextPlacement PlaceText(const Font& font, const IText& style, std::string_view utf8, const IRECT& r);

class FontLibrary {
public:
  static constexpr const char* kDefaultFontId = "Roboto-Regular";
  static constexpr const char* kDefaultFontFile = "Roboto-Regular.ttf";

  explicit FontLibrary(ResourceLookup lookup);
  ~FontLibrary();

  // Loads a font under an id (case-insensitive). Loading an id again keeps the first font.
  [[nodiscard]] bool Load(std::string_view id, std::string_view fileName);
  // The font of the id, else the default font (loaded on first use), else null.
  const Font* Find(std::string_view id);
  void SetLookup(ResourceLookup lookup) { mLookup = std::move(lookup); }

private:
  ResourceLookup mLookup;
  std::map<std::string, std::unique_ptr<Font>> mFonts;
  bool mDefaultTried = false;
};

std::string ToLowerAscii(std::string_view s);

} // namespace iplug::igraphics
