// Text through HarfBuzz (GPOS kerning) with the embedded fonts, and bitmaps decoded once per name or ahead of
// need.
#include "pixel_probe.h"

#include "framework/graphics/font_library.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <map>

namespace gfxtest {
namespace {

float Width(IGraphics& g, const IText& style, const char* s) {
  IRECT r{0, 0, 100, 100};
  return g.MeasureText(style, s, r);
}

TEST(Text, ShapingAppliesTheFontsGposKerning) {
  IGraphics g(nullptr, 200, 100);
  ASSERT_TRUE(g.LoadFont("Jost-Regular", "Jost-Regular.ttf"));
  const IText style(40.f, COLOR_BLACK, "jost-regular"); // ids are case-insensitive
  for (const char* pair : {"AV", "To"}) {
    const std::string a(1, pair[0]), b(1, pair[1]);
    const float kerned = Width(g, style, pair);
    const float apart = Width(g, style, a.c_str()) + Width(g, style, b.c_str());
    EXPECT_LT(kerned, apart - 0.5f) << pair;
  }
}

TEST(Text, MeasuredBoxIsPlacedByTheAlignmentWithAscentMinusDescentHeight) {
  IGraphics g(nullptr, 200, 100);
  ASSERT_TRUE(g.LoadFont("Jost-Medium", "Jost-Medium.ttf"));
  const IRECT area{20, 10, 180, 90};
  struct Case {
    EAlign align;
    EVAlign valign;
  };
  float height = 0.f;
  for (const Case c : {Case{EAlign::Near, EVAlign::Top}, Case{EAlign::Center, EVAlign::Middle},
                       Case{EAlign::Far, EVAlign::Bottom}}) {
    const IText style(24.f, COLOR_BLACK, "Jost-Medium", c.align, c.valign);
    IRECT box = area;
    const float w = g.MeasureText(style, "cutoff", box);
    EXPECT_FLOAT_EQ(box.W(), w);
    EXPECT_GT(box.H(), 24.f * 0.9f);
    if (height == 0.f) {
      height = box.H();
    }
    EXPECT_FLOAT_EQ(box.H(), height);
    switch (c.align) {
    case EAlign::Near:
      EXPECT_FLOAT_EQ(box.L, area.L);
      EXPECT_FLOAT_EQ(box.T, area.T);
      break;
    case EAlign::Center:
      EXPECT_FLOAT_EQ(box.MW(), area.MW());
      EXPECT_FLOAT_EQ(box.MH(), area.MH());
      break;
    case EAlign::Far:
      EXPECT_FLOAT_EQ(box.R, area.R);
      EXPECT_FLOAT_EQ(box.B, area.B);
      break;
    }
  }
}

// A font keeps the last text it shaped; another text, or the same at another size, is shaped anew.
TEST(Text, ShapingAgainFollowsTheTextAndTheSize) {
  IGraphics g(nullptr, 100, 40);
  ASSERT_TRUE(g.LoadFont("Jost-Regular", "Jost-Regular.ttf"));
  const Font* font = g.Fonts().Find("Jost-Regular");
  ASSERT_NE(font, nullptr);
  const float cutoff = font->Shape("CUTOFF", 20.f).advance;
  EXPECT_EQ(font->Shape("CUTOFF", 20.f).advance, cutoff);
  EXPECT_EQ(font->Shape("CUT", 20.f).glyphs.size(), 3u);
  EXPECT_LT(font->Shape("CUT", 20.f).advance, cutoff);
  EXPECT_FLOAT_EQ(font->Shape("CUTOFF", 10.f).advance, cutoff / 2.f);
  EXPECT_EQ(font->Shape("CUTOFF", 20.f).glyphs.size(), 6u);
}

// Characters the embedded fonts lack (a CJK preset name) are shaped and drawn with a system font that has
// them, while the rest of the text keeps the style's font; without that they drew as boxes (Roboto) or not
// at all (Jost).
TEST(Text, CharactersTheFontLacksComeFromASystemFont) {
  IGraphics g(nullptr, 200, 60);
  ASSERT_TRUE(g.LoadFont("Jost-Regular", "Jost-Regular.ttf"));
  const char* name = "Pad \xE5\xA4\x9C\xE3\x81\xAE A"; // "Pad 夜の A"
  for (const char* fontId : {"Jost-Regular", ""}) {
    SCOPED_TRACE(fontId);
    const Font* font = g.Fonts().Find(fontId);
    ASSERT_NE(font, nullptr);
    const ShapedText shaped = font->Shape(name, 20.f);
    ASSERT_EQ(shaped.glyphs.size(), 8u);
    for (std::size_t i = 0; i < shaped.glyphs.size(); ++i) {
      EXPECT_NE(shaped.glyphs[i].index, 0u) << "glyph " << i << " is the missing-glyph box";
      const bool cjk = i >= 4 && i <= 6; // the space after them stays in their run
      EXPECT_EQ(shaped.glyphs[i].font != font, cjk) << "glyph " << i;
    }
    EXPECT_GT(shaped.glyphs[5].x, shaped.glyphs[4].x + 10.f) << "the system font's advances";
  }

  // Drawn in Jost, the two characters leave ink where they stand.
  g.AttachControl(new PaintControl(IRECT{0, 0, 200, 60}, [](IGraphics& gr) {
    gr.FillRect(COLOR_WHITE, IRECT{0, 0, 200, 60});
    gr.DrawText(IText(30.f, COLOR_BLACK, "Jost-Regular", EAlign::Near), "\xE5\xA4\x9C\xE3\x81\xAE",
                IRECT{10, 0, 200, 60});
  }));
  g.RunFrame();
  int ink = 0;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 80; ++x) {
      ink += PixelAt(g, x, y).R < 128 ? 1 : 0;
    }
  }
  EXPECT_GT(ink, 100);
}

TEST(Text, DrawnGlyphsStayInsideTheMeasuredBoxAndUnknownFontsFallBackToTheDefault) {
  IGraphics g(nullptr, 200, 60);
  const IText style(30.f, COLOR_WHITE, "NoSuchFont");
  IRECT box{0, 0, 200, 60};
  ASSERT_GT(g.MeasureText(style, "Hello", box), 0.f); // Roboto, the default
  g.AttachControl(new PaintControl(IRECT{0, 0, 200, 60}, [style](IGraphics& gr) {
    gr.DrawText(style, "Hello", IRECT{0, 0, 200, 60});
  }));
  g.RunFrame();
  int inside = 0, outside = 0;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 200; ++x) {
      if (PixelAt(g, x, y).R > 128) {
        (box.GetPadded(1.f).Contains(static_cast<float>(x), static_cast<float>(y)) ? inside : outside)++;
      }
    }
  }
  EXPECT_GT(inside, 100);
  EXPECT_EQ(outside, 0);
}

// A 4x2 PNG: top row red, green, blue, white; bottom row black with alpha 0 except x = 0 (yellow).
std::vector<unsigned char> MakePng() {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 2);
  cairo_surface_flush(s);
  auto* data = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s));
  const int stride = cairo_image_surface_get_stride(s) / 4;
  const std::uint32_t top[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  for (int x = 0; x < 4; ++x) {
    data[x] = top[x];
    data[stride + x] = x == 0 ? 0xFFFFFF00 : 0;
  }
  cairo_surface_mark_dirty(s);
  std::vector<unsigned char> bytes;
  cairo_surface_write_to_png_stream(
      s,
      [](void* closure, const unsigned char* d, unsigned int n) {
        auto* out = static_cast<std::vector<unsigned char>*>(closure);
        out->insert(out->end(), d, d + n);
        return CAIRO_STATUS_SUCCESS;
      },
      &bytes);
  cairo_surface_destroy(s);
  return bytes;
}

struct Bitmaps : ::testing::Test {
  std::vector<unsigned char> png = MakePng();
  std::vector<unsigned char> junk = {1, 2, 3, 4, 5};
  std::map<std::string, int> lookups;
  IGraphics g{nullptr, 40, 20};

  Bitmaps() {
    g.SetResourceLookup([this](std::string_view name) -> ResourceBytes {
      ++lookups[std::string(name)];
      if (name == "sheet.png" || name == "Sheet.PNG") {
        return ResourceBytes(png.data(), png.size());
      }
      if (name == "junk.png") {
        return ResourceBytes(junk.data(), junk.size());
      }
      return {};
    });
  }
};

TEST_F(Bitmaps, AreDecodedOnceByCaseInsensitiveNameAndMissingOnesHaveNoWidth) {
  const IBitmap a = g.LoadBitmap("sheet.png");
  const IBitmap b = g.LoadBitmap("Sheet.PNG", 12);
  EXPECT_EQ(a.W(), 4);
  EXPECT_EQ(a.H(), 2);
  EXPECT_EQ(b.N(), 12);
  EXPECT_EQ(a.GetImage(), b.GetImage());
  EXPECT_EQ(g.BitmapDecodeCount(), 1);

  for (const char* bad : {"missing.png", "junk.png"}) {
    EXPECT_EQ(g.LoadBitmap(bad).W(), 0) << bad;
    EXPECT_EQ(g.LoadBitmap(bad).W(), 0) << bad;
    EXPECT_EQ(lookups[bad], 1) << bad; // failures are cached too
  }
}

TEST_F(Bitmaps, AskedAheadAreDecodedAfterTheFirstPaintedFrameAndThenLoadWithoutDecoding) {
  g.AttachControl(new PaintControl(IRECT{0, 0, 40, 20}, [](IGraphics&) {}));

  g.DecodeBitmapsAfterFirstFrame({"sheet.png", "missing.png"});
  g.WaitForBitmapsDecodedAhead();
  EXPECT_EQ(lookups["sheet.png"], 0) << "nothing is decoded before the first frame";

  g.RunFrame();
  g.WaitForBitmapsDecodedAhead();
  EXPECT_EQ(lookups["sheet.png"], 1);
  EXPECT_EQ(lookups["missing.png"], 1);
  EXPECT_EQ(g.LoadBitmap("Sheet.PNG").W(), 4);
  EXPECT_EQ(lookups["sheet.png"], 1) << "the image decoded ahead is used";
}

TEST_F(Bitmaps, SourceRegionsAndFittingLandOnTheRightPixels) {
  const IBitmap sheet = g.LoadBitmap("sheet.png");
  g.AttachControl(new PaintControl(IRECT{0, 0, 40, 20}, [sheet](IGraphics& gr) {
    gr.DrawBitmap(sheet, IRECT{0, 0, 2, 2}, 1, 0);    // source pixels (1,0)..(2,1)
    gr.DrawFittedBitmap(sheet, IRECT{10, 0, 30, 20}); // 4x2 stretched to 20x20
  }));
  g.RunFrame();
  EXPECT_EQ(PixelAt(g, 0, 0), (IColor{255, 0, 255, 0}));
  EXPECT_EQ(PixelAt(g, 1, 0), (IColor{255, 0, 0, 255}));
  EXPECT_EQ(PixelAt(g, 0, 1), COLOR_BLACK); // transparent bitmap pixel over the black frame
  EXPECT_EQ(PixelAt(g, 2, 0), COLOR_BLACK); // outside the destination
  // Fitted: each source pixel becomes 5 x 10 destination pixels, smoothly interpolated between centres;
  // the edges keep the edge colour.
  EXPECT_TRUE(Near(PixelAt(g, 12, 5), IColor{255, 255, 0, 0}, 16));
  EXPECT_TRUE(Near(PixelAt(g, 27, 5), IColor{255, 255, 255, 255}, 16));
  EXPECT_TRUE(Near(PixelAt(g, 12, 15), IColor{255, 255, 255, 0}, 16));
  EXPECT_TRUE(Near(PixelAt(g, 10, 0), IColor{255, 255, 0, 0}, 16));
  EXPECT_EQ(PixelAt(g, 30, 5), COLOR_BLACK);
}

} // namespace
} // namespace gfxtest
