// Preset names with characters the embedded fonts lack (CJK), as the editor draws them in the preset menu
// and in the bar: each character is drawn with a system font, so two such names that differ in one
// character look different. Drawn as the missing-glyph box, or not at all, they would look the same.
#include "preset_bar_fixture.h"

#include "framework/graphics/cairo_draw_context.h"
#include "plugin/state_chunk.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

using namespace presetbartest;

// "Pad 夜" and "Pad の": the same but for one character that neither Jost nor Roboto has.
const std::string kNight = "Pad \xE5\xA4\x9C";
const std::string kNo = "Pad \xE3\x81\xAE";

class PresetNamesInSystemFonts : public PresetBarTest {
protected:
  // The frame's pixels inside `area` (logical pixels), as the editor painted them.
  std::vector<std::uint32_t> PixelsOf(const iplug::IRECT& area) {
    G().RunFrame();
    iplug::CairoDrawContext& canvas = G().Canvas();
    const float s = canvas.PixelScale();
    std::vector<std::uint32_t> pixels;
    for (int y = static_cast<int>(area.T * s); y < static_cast<int>(area.B * s); ++y) {
      for (int x = static_cast<int>(area.L * s); x < static_cast<int>(area.R * s); ++x) {
        std::uint32_t p = 0;
        std::memcpy(&p, canvas.Pixels() + static_cast<std::ptrdiff_t>(y) * canvas.Stride() + 4 * x, 4);
        pixels.push_back(p);
      }
    }
    return pixels;
  }

  void PutPreset(const std::string& name) {
    iplug::IByteChunk chunk;
    AppendStateChunk(chunk, GetFactoryPresets()[3].values);
    std::filesystem::create_directories(PresetFolder());
    std::ofstream out(PresetFolder() + "/" + name + ".trpreset", std::ios::binary);
    out.write(reinterpret_cast<const char*>(chunk.GetData()), chunk.Size());
  }
};

TEST_F(PresetNamesInSystemFonts, MenuItemsShowTheCharactersTheyDifferIn) {
  PutPreset(kNight);
  PutPreset(kNo);
  Open();
  PressName();
  ASSERT_TRUE(G().IsPopupMenuOpen());
  // The pointer leaves the menu, so that no item is highlighted.
  G().InjectMouse(iplug::EMouseAction::Move, 2.f, static_cast<float>(G().Height()) - 2.f, IMouseMod{});
  iplug::IRECT night;
  iplug::IRECT no;
  for (const auto& [text, rect] : G().PopupMenuItemRects()) {
    night = text == kNight ? rect : night;
    no = text == kNo ? rect : no;
  }
  ASSERT_FALSE(night.Empty());
  ASSERT_FALSE(no.Empty());
  ASSERT_EQ(night.W(), no.W());
  // Items of one size on one background, compared pixel by pixel.
  EXPECT_NE(PixelsOf(night), PixelsOf(no))
      << "the two items draw alike: boxes or nothing for the CJK character";
  DismissMenu();
}

TEST_F(PresetNamesInSystemFonts, TheBarShowsTheCharactersTheNamesDifferIn) {
  Open();
  const iplug::IRECT bar = Bar().GetRECT();
  Bar().AdoptUserPreset(kNight);
  const std::vector<std::uint32_t> nightPixels = PixelsOf(bar);
  Bar().AdoptUserPreset(kNo);
  const std::vector<std::uint32_t> noPixels = PixelsOf(bar);
  EXPECT_NE(nightPixels, noPixels)
      << "the bar draws both names alike: boxes or nothing for the CJK character";
}

} // namespace
