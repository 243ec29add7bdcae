/*
 * Loads a font from resource bytes into three views of one owned copy: a FreeType face, a HarfBuzz
 * font scaled to font units, and a cairo face that takes over freeing the FreeType face. Shape
 * splits text into runs by which font has each character, shapes each run with ShapeRun, and keeps
 * the last result. PlaceText sets the shaped advance and the font's ascent and descent inside a
 * rectangle by the style's alignment. FontLibrary maps lower-cased ids to loaded fonts and falls
 * back to a default font that it tries to load once.
 */
#include "framework/graphics/font_library.h"

#include "framework/graphics/system_fonts.h"
#include "framework/platform/utf8.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ot.h>
#include <hb.h>

namespace iplug::igraphics {

namespace {

// One FreeType library for the process; faces are created and destroyed on the UI thread only.
FT_Library SharedFreeType() {
  // Initialised once; if FreeType fails to start, every later call returns null and FromBytes
  // refuses every font.
  static FT_Library library = [] {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
      return static_cast<FT_Library>(nullptr);
    }
    return lib;
  }();
  return library;
}

// Only its address matters: it names the slot where the cairo face keeps the FreeType face it must
// release.
const cairo_user_data_key_t kFaceKey{};

} // namespace

struct Font::Native {
  FT_Face ftFace = nullptr;
  hb_font_t* hbFont = nullptr;
  unsigned unitsPerEm = 1000;
};

Font::~Font() {
  if (mNative && mNative->hbFont) {
    hb_font_destroy(mNative->hbFont);
  }
  // cairo keeps the FreeType face until its font face dies; the destroy callback releases it then.
  if (mCairoFace) {
    cairo_font_face_destroy(mCairoFace);
  } else if (mNative && mNative->ftFace) {
    // Without a cairo face, which only happens when FromBytes failed, the FreeType face is still
    // ours to free.
    FT_Done_Face(mNative->ftFace);
  }
}

std::unique_ptr<Font> Font::FromBytes(ResourceBytes bytes, int faceIndex) {
  FT_Library lib = SharedFreeType();
  if (!lib || bytes.empty()) {
    return nullptr;
  }
  std::unique_ptr<Font> font(new Font());
  font->mNative = std::make_unique<Native>();
  font->mBytes.assign(bytes.begin(), bytes.end());
  Native& n = *font->mNative;
  if (FT_New_Memory_Face(lib, font->mBytes.data(), static_cast<FT_Long>(font->mBytes.size()), faceIndex,
                         &n.ftFace) != 0) {
    // Cleared so that the destructor, which runs when `font` is dropped on this return, does not
    // free a face that was never made.
    n.ftFace = nullptr;
    return nullptr;
  }
  // READONLY with no destroy callback: HarfBuzz reads mBytes in place, and mBytes is only
  // destroyed after ~Font has destroyed hbFont.
  hb_blob_t* blob =
      hb_blob_create(reinterpret_cast<const char*>(font->mBytes.data()),
                     static_cast<unsigned>(font->mBytes.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(faceIndex));
  // Drops only this local reference; the face, and then the font, hold their own.
  hb_blob_destroy(blob);
  n.unitsPerEm = hb_face_get_upem(face);
  n.hbFont = hb_font_create(face);
  hb_face_destroy(face);
  // A zero upem would divide by zero in the extents below and in every ShapeRun scale.
  if (n.unitsPerEm == 0) {
    return nullptr;
  }
  // Shaping in font units keeps positions free of hinting; they are scaled to the size afterwards.
  hb_font_set_scale(n.hbFont, static_cast<int>(n.unitsPerEm), static_cast<int>(n.unitsPerEm));
  hb_ot_font_set_funcs(n.hbFont);

  hb_font_extents_t extents{};
  hb_font_get_h_extents(n.hbFont, &extents);
  // Stored per em: with upem 2048 and an ascender of 1900, Ascent(16) gives 1900 / 2048 * 16 ≈
  // 14.8 px.
  font->mAscentEm = static_cast<float>(extents.ascender) / static_cast<float>(n.unitsPerEm);
  font->mDescentEm = static_cast<float>(extents.descender) / static_cast<float>(n.unitsPerEm);

  font->mCairoFace = cairo_ft_font_face_create_for_ft_face(n.ftFace, 0);
  // On failure no destroy callback is attached yet, so clearing mCairoFace leaves ~Font to free
  // the FreeType face itself.
  if (cairo_font_face_status(font->mCairoFace) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(font->mCairoFace);
    font->mCairoFace = nullptr;
    return nullptr;
  }
  // The callback may run after Native is gone, so it receives the face through its data pointer
  // rather than a capture.
  FT_Face ftFace = n.ftFace;
  cairo_font_face_set_user_data(font->mCairoFace, &kFaceKey, ftFace,
                                [](void* p) { FT_Done_Face(static_cast<FT_Face>(p)); });
  return font;
}

bool Font::HasGlyph(char32_t c) const {
  hb_codepoint_t glyph = 0;
  // Looks only at the font's character map; false here sends the character to a system font in
  // Shape.
  return hb_font_get_nominal_glyph(mNative->hbFont, c, &glyph) != 0;
}

float Font::ShapeRun(std::string_view text, std::size_t from, std::size_t to, float sizePx, float penX,
                     ShapedText& out) const {
  hb_buffer_t* buf = hb_buffer_create();
  hb_buffer_add_utf8(buf, text.data(), static_cast<int>(text.size()), static_cast<unsigned>(from),
                     static_cast<int>(to - from));
  hb_buffer_guess_segment_properties(buf);
  hb_shape(mNative->hbFont, buf, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
  // Positions arrive in font units: with upem 2048 at 16 px, an x_advance of 1200 moves the pen
  // 1200 * 16 / 2048 = 9.375 px.
  const float scale = sizePx / static_cast<float>(mNative->unitsPerEm);
  float penY = 0.f;
  for (unsigned i = 0; i < count; ++i) {
    out.glyphs.push_back({info[i].codepoint, this, penX + static_cast<float>(pos[i].x_offset) * scale,
                          penY - static_cast<float>(pos[i].y_offset) * scale});
    penX += static_cast<float>(pos[i].x_advance) * scale;
    penY -= static_cast<float>(pos[i].y_advance) * scale;
  }
  hb_buffer_destroy(buf);
  return penX;
}

ShapedText Font::Shape(std::string_view utf8, float sizePx) const {
  // A single-entry cache keyed on text and size; a hit returns a copy of the stored result.
  if (sizePx == mLastSize && utf8 == mLastText) {
    return mLastShaped;
  }
  ShapedText out;
  // Runs of characters that one font draws: this font wherever it has the glyph (and for characters that no
  // font has), else the system font that has it; spaces and combining marks stay with the run they are in.
  std::size_t runStart = 0;
  const Font* runFont = this;
  float penX = 0.f;
  for (std::size_t at = 0; at < utf8.size();) {
    const std::size_t here = at;
    const char32_t c = platform::DecodeUtf8(utf8, at);
    const Font* font = this;
    if (!HasGlyph(c)) {
      const Font* system = SystemFontFor(c);
      font = system ? system : this;
    }
    // U+0300 to U+036F are the combining diacritical marks; such a character or a space never
    // starts a run and is shaped with the run's font.
    const bool joinsRun = c == U' ' || (c >= 0x300 && c < 0x370);
    // For "Ab漢 c" with 漢 only in a system font: A and b form a run of this font, 漢 flushes it and
    // opens a system-font run, the space joins that run, and c flushes "漢 " and switches back.
    if (font != runFont && !joinsRun) {
      // When the very first character needs another font the run is still empty, so only its font
      // changes.
      if (here > runStart) {
        penX = runFont->ShapeRun(utf8, runStart, here, sizePx, penX, out);
      }
      runStart = here;
      runFont = font;
    }
  }
  if (utf8.size() > runStart) {
    penX = runFont->ShapeRun(utf8, runStart, utf8.size(), sizePx, penX, out);
  }
  // Empty text shapes nothing and gets advance 0, which is cached like any other result.
  out.advance = penX;
  mLastText.assign(utf8);
  mLastSize = sizePx;
  mLastShaped = out;
  return out;
}

TextPlacement PlaceText(const Font& font, const IText& style, std::string_view utf8, const IRECT& r) {
  TextPlacement p;
  p.shaped = font.Shape(utf8, style.size);
  const float ascent = font.Ascent(style.size);
  const float descent = font.Descent(style.size);
  const float width = p.shaped.advance;
  // Descent is negative, so an ascent of 12 and a descent of -4 give a height of 16.
  const float height = ascent - descent;
  // With Far, r.R at 110 and a 40 px advance put originX at 70.
  switch (style.align) {
  case EAlign::Near:
    p.originX = r.L;
    break;
  case EAlign::Center:
    p.originX = r.MW() - 0.5f * width;
    break;
  case EAlign::Far:
    p.originX = r.R - width;
    break;
  }
  float top = r.T;
  // With Bottom, r.B at 30 and that height of 16 give top 14 and baseline 26.
  switch (style.VAlign) {
  case EVAlign::Top:
    top = r.T;
    break;
  case EVAlign::Middle:
    top = r.MH() - 0.5f * height;
    break;
  case EVAlign::Bottom:
    top = r.B - height;
    break;
  }
  p.baselineY = top + ascent;
  p.box = IRECT{p.originX, top, p.originX + width, top + height};
  return p;
}

// Only A to Z change; bytes above 0x7F are kept, so non-ASCII ids match only in the same case.
std::string ToLowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return out;
}

FontLibrary::FontLibrary(ResourceLookup lookup) : mLookup(std::move(lookup)) {}
FontLibrary::~FontLibrary() = default;

bool FontLibrary::Load(std::string_view id, std::string_view fileName) {
  const std::string key = ToLowerAscii(id);
  // An id already present returns true without reading the file, even when fileName differs.
  if (mFonts.count(key)) {
    return true;
  }
  if (!mLookup) {
    return false;
  }
  // A lookup that finds nothing yields empty bytes and FromBytes returns null, so a missing file
  // gives false and leaves no entry to block a retry.
  auto font = Font::FromBytes(mLookup(fileName));
  if (!font) {
    return false;
  }
  mFonts.emplace(key, std::move(font));
  return true;
}

const Font* FontLibrary::Find(std::string_view id) {
  // An empty id goes straight to the default font.
  if (!id.empty()) {
    if (auto it = mFonts.find(ToLowerAscii(id)); it != mFonts.end()) {
      return it->second.get();
    }
  }
  const std::string defaultKey = ToLowerAscii(kDefaultFontId);
  if (auto it = mFonts.find(defaultKey); it != mFonts.end()) {
    return it->second.get();
  }
  // Tried at most once: after a failed default load, later calls return null without looking the
  // file up again.
  if (!mDefaultTried) {
    mDefaultTried = true;
    if (Load(kDefaultFontId, kDefaultFontFile)) {
      // at() cannot miss here: a true Load means the key was already present or has just been
      // added.
      return mFonts.at(defaultKey).get();
    }
  }
  return nullptr;
}

} // namespace iplug::igraphics
