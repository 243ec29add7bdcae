/*
 * Checks how the editor loads and lets go of the bitmap art of each flavor. On open only the
 * current flavor's plate, printed picture and knob sheets are decoded; a flavor switch loads the
 * new flavor's art into the controls and leaves the old art only in the process-wide SharedImages
 * cache. The cache keeps let-go art up to a size limit, gives it to another editor without
 * decoding, and empties when the last editor closes. Decodes are counted with BitmapDecodeCount
 * and the cache is probed with Keeps and KeptBytes; since the fixture empties the cache in SetUp,
 * each test starts from zero. Full-frame pixel comparisons show that art decoded again paints the
 * same; the last tests check the flavor index, the theme tables and recolouring.
 */
#include "editor_fixture.h"

#include "editor/apply_flavor_theme.h"
#include "editor/flavor_panel.h"
#include "editor/flavor_theme.h"
#include "editor/flavor_view.h"
#include "editor/modular_knob.h"
#include "editor/personality_illustration.h"
#include "framework/graphics/stock_controls.h"
#include "resources/illustration_cuts.h"
#include "tests/graphics/pixel_probe.h"

#include "framework/graphics/cairo_draw_context.h"
#include "framework/graphics/shared_images.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Collected in visiting order; front() is the first knob visited.
std::vector<ModularKnob*> Knobs(iplug::IGraphics& g) {
  std::vector<ModularKnob*> knobs;
  g.ForAllControls([&](iplug::IControl& c) {
    if (auto* knob = dynamic_cast<ModularKnob*>(&c)) {
      knobs.push_back(knob);
    }
  });
  return knobs;
}

// For every knob and every flavor, the art and the base art are loaded (width above 0) only for
// the listed flavors.
void ExpectKnobArtOnlyFor(iplug::IGraphics& g, std::vector<int> flavors) {
  for (ModularKnob* knob : Knobs(g)) {
    for (int f = 0; f < fe::kFlavorCount; ++f) {
      const bool wanted = std::find(flavors.begin(), flavors.end(), f) != flavors.end();
      EXPECT_EQ(knob->Art(f).W() > 0, wanted) << knob->Label() << " flavor " << f;
      EXPECT_EQ(knob->BaseArt(f).W() > 0, wanted) << knob->Label() << " flavor " << f;
    }
  }
}

TEST_F(OpenEditor, OpeningLoadsTheArtOfTheCurrentFlavorOnly) {
  Open();
  // Plate, printed picture, and the big and small knob sheets with their bases; 40 knobs share them.
  EXPECT_EQ(G().BitmapDecodeCount(), 6);
  ExpectKnobArtOnlyFor(G(), {0});
  const auto& panel = dynamic_cast<FlavorPanel&>(*G().GetControl(0));
  const auto& illustration = dynamic_cast<PersonalityIllustration&>(*G().GetControl(1));
  for (int f = 0; f < fe::kFlavorCount; ++f) {
    EXPECT_EQ(panel.PlateBitmap(f).W() > 0, f == 0) << f;
    EXPECT_EQ(illustration.SlotBitmap(f).W() > 0, f == 0) << f;
  }
  EXPECT_EQ(illustration.TwinDualBitmap().W(), 0);
  // CREAM's plate is 460 px wide, the compact width, even though the window is expanded.
  EXPECT_EQ(panel.PlateBitmap(0).W(), 460);
  EXPECT_EQ(illustration.SlotBitmap(0).H(), 640);
}

TEST_F(OpenEditor, AFlavorShownBeforeLoadsNothingWhenShownAgain) {
  Open();
  SetPlain(fe::kParamFlavor, 1);
  UpdateEditorForFlavor(G(), plugin);
  // Six decodes for CREAM plus six for ACID.
  EXPECT_EQ(G().BitmapDecodeCount(), 12);
  ExpectKnobArtOnlyFor(G(), {1}); // the controls let CREAM's art go; the shared cache keeps it
  // Kept to show that returning to ACID reuses this same image object.
  const iplug::igraphics::BitmapImage* acidSheet = Knobs(G()).front()->Art(1).GetImage();

  SetPlain(fe::kParamFlavor, 0);
  UpdateEditorForFlavor(G(), plugin);
  SetPlain(fe::kParamFlavor, 1);
  UpdateEditorForFlavor(G(), plugin);
  // Neither return decodes anything: both flavors' art is still kept.
  EXPECT_EQ(G().BitmapDecodeCount(), 12);
  EXPECT_EQ(Knobs(G()).front()->Art(1).GetImage(), acidSheet);
}

std::vector<std::uint32_t> FramePixels(iplug::IGraphics& g) {
  // Marks every control dirty so that RunFrame redraws the whole canvas, not only changed
  // controls.
  g.SetAllControlsDirty();
  g.RunFrame();
  return gfxtest::CanvasPixels(g);
}

void ShowFlavor(iplug::IGraphics& g, Tarragon& plugin, int flavor) {
  plugin.GetParam(fe::kParamFlavor)->Set(flavor);
  UpdateEditorForFlavor(g, plugin);
}

TEST_F(OpenEditor, AFlavorLetGoAfterOthersWereShownPaintsTheSamePixelsWhenShownAgain) {
  Open();
  const std::vector<std::uint32_t> cream = FramePixels(G());
  const iplug::igraphics::SharedImages& cache = *iplug::igraphics::SharedImages::Default();
  for (int flavor = 1; flavor <= 4; ++flavor) {
    ShowFlavor(G(), plugin, flavor);
    // Drawing each flavor fills the cache.
    FramePixels(G());
  }
  // Four flavors' art (about 30 MiB each) is more than the cache keeps: CREAM's, shown first, went.
  EXPECT_FALSE(cache.Keeps("cream.png"));
  EXPECT_TRUE(cache.Keeps("liquid.png"));
  // The count before CREAM returns, so only its decodes are measured.
  const int decodes = G().BitmapDecodeCount();

  ShowFlavor(G(), plugin, 0);
  // Six decodes, CREAM's full set, as on the first open.
  EXPECT_EQ(G().BitmapDecodeCount(), decodes + 6) << "CREAM's art is decoded again";
  ExpectKnobArtOnlyFor(G(), {0});
  const std::vector<std::uint32_t> again = FramePixels(G());
  ASSERT_EQ(again.size(), cream.size());
  // Compares every pixel of the two frames.
  EXPECT_TRUE(again == cream) << "the frame of CREAM shown again differs";
}

TEST_F(OpenEditor, AnotherEditorOfTheProcessOpensOnTheArtTheFirstShowsWithoutDecoding) {
  Open();
  // A second instance in the same process shares the cache.
  Tarragon second{iplug::InstanceInfo{}};
  std::unique_ptr<iplug::IGraphics> secondGraphics(second.MakeEditorGraphics());
  ASSERT_TRUE(second.LayoutEditor(*secondGraphics));
  second.AttachEditor(*secondGraphics, *secondGraphics);
  // No decodes: all of CREAM's art comes from the cache.
  EXPECT_EQ(secondGraphics->BitmapDecodeCount(), 0);
  EXPECT_EQ(Knobs(*secondGraphics).front()->Art(0).GetImage(), Knobs(G()).front()->Art(0).GetImage());

  // One editor's switch leaves the other's art alone.
  ShowFlavor(*secondGraphics, second, 3);
  ExpectKnobArtOnlyFor(G(), {0});
  ExpectKnobArtOnlyFor(*secondGraphics, {3});
  // Detached by hand, since the fixture's TearDown detaches only its own plugin.
  second.DetachEditor();
}

TEST_F(OpenEditor, ClosingTheLastEditorLetsGoOfTheKeptArtAndReopeningPaintsTheSame) {
  Open();
  const std::vector<std::uint32_t> cream = FramePixels(G());
  ShowFlavor(G(), plugin, 1);
  ShowFlavor(G(), plugin, 2);
  FramePixels(G());
  const iplug::igraphics::SharedImages& cache = *iplug::igraphics::SharedImages::Default();
  ASSERT_GT(cache.KeptBytes(), 0u);

  plugin.DetachEditor();
  // Resetting graphics also keeps TearDown from detaching a second time, since it checks that
  // pointer.
  graphics.reset();
  EXPECT_EQ(cache.KeptBytes(), 0u) << "art stays resident with no editor open";

  // Set before Open so the editor opens on CREAM.
  plugin.GetParam(fe::kParamFlavor)->Set(0);
  Open();
  EXPECT_EQ(G().BitmapDecodeCount(), 6) << "CREAM's art is decoded again";
  const std::vector<std::uint32_t> again = FramePixels(G());
  ASSERT_EQ(again.size(), cream.size());
  EXPECT_TRUE(again == cream) << "the reopened editor paints CREAM differently";
}

TEST_F(OpenEditor, ClosingOneOfTwoEditorsKeepsTheArtTheOtherShowed) {
  Open();
  ShowFlavor(G(), plugin, 1);
  ShowFlavor(G(), plugin, 0); // ACID's art is now only kept, held by no control
  const iplug::igraphics::SharedImages& cache = *iplug::igraphics::SharedImages::Default();
  ASSERT_TRUE(cache.Keeps("acid.png"));
  {
    Tarragon second{iplug::InstanceInfo{}};
    std::unique_ptr<iplug::IGraphics> secondGraphics(second.MakeEditorGraphics());
    ASSERT_TRUE(second.LayoutEditor(*secondGraphics));
    second.AttachEditor(*secondGraphics, *secondGraphics);
    ShowFlavor(*secondGraphics, second, 3);
    // Closes the second editor while the first stays open.
    second.DetachEditor();
  }
  EXPECT_TRUE(cache.Keeps("acid.png"));
  EXPECT_TRUE(cache.Keeps("cream.png"));
  const int decodes = G().BitmapDecodeCount();
  ShowFlavor(G(), plugin, 1);
  // ACID comes back from the cache with no new decode.
  EXPECT_EQ(G().BitmapDecodeCount(), decodes) << "the open editor's art was let go with the other";
}

TEST_F(OpenEditor, NoOtherFlavorsArtIsDecodedAfterTheFirstFrame) {
  // Opens on flavor 10, CHIP.
  SetPlain(fe::kParamFlavor, 10);
  Open();
  G().RunFrame();
  // Waits for the decodes started ahead of time, so the cache is settled before it is checked.
  G().WaitForBitmapsDecodedAhead();
  const iplug::igraphics::SharedImages& cache = *iplug::igraphics::SharedImages::Default();
  for (int flavor = 0; flavor < fe::kFlavorCount; ++flavor) {
    for (const std::string& name : ArtOfFlavor(flavor)) {
      if (name != kFlavorGrainArt[10]) { // the grain is drawn only beside the plate, in a wider window
        EXPECT_EQ(cache.Keeps(name), flavor == 10) << name;
      }
    }
  }
  ExpectKnobArtOnlyFor(G(), {10});
}

TEST_F(OpenEditor, TwinInDualModeLoadsItsSecondIllustrationAndNothingElse) {
  SetPlain(fe::kParamFlavor, 7);
  SetPlain(fe::kParamTwinDual, 1);
  Open();
  const auto& panel = dynamic_cast<FlavorPanel&>(*G().GetControl(0));
  const auto& illustration = dynamic_cast<PersonalityIllustration&>(*G().GetControl(1));
  EXPECT_GT(panel.PlateBitmap(7).W(), 0);
  EXPECT_EQ(illustration.TwinDualBitmap().GetName(), "twin-dual-printed-v1.png");
  EXPECT_GT(illustration.TwinDualBitmap().W(), 0);
  for (int slot = 0; slot < fe::kFlavorCount; ++slot) {
    EXPECT_EQ(illustration.SlotBitmap(slot).W() > 0, slot == 2) << slot;
  }
  EXPECT_EQ(illustration.SlotBitmap(2).GetName(), "twin-printed-v1.png");
  ExpectKnobArtOnlyFor(G(), {7});
}

// Values are truncated and clamped to 0..10: 10.9 gives 10, 11.0 and 12.0 give 10, -1.0 gives 0
// and NaN gives 0.
TEST(FlavorTheme, FlavorValuesAreTruncatedAndClamped) {
  const struct {
    double value;
    int flavor;
  } cases[] = {{0.0, 0},   {0.99, 0},  {1.0, 1},   {7.5, 7},  {10.0, 10},
               {10.9, 10}, {11.0, 10}, {12.0, 10}, {-1.0, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(FlavorIndexFromValue(c.value), c.flavor) << c.value;
  }
  // Indexes out of range are clamped to the nearest theme, first or last.
  EXPECT_EQ(&ThemeForFlavor(14), &kFlavorThemes[10]);
  EXPECT_EQ(&ThemeForFlavor(-3), &kFlavorThemes[0]);
  EXPECT_EQ(ThemeForFlavor(4).ink, (iplug::IColor{255, 220, 235, 232}));
  EXPECT_STREQ(kFlavorIllustrationArt[7], "twin-printed-v1.png");
  // Illustration slots do not follow flavor numbers: flavor 7 uses slot 2, flavor 2 uses slot 3.
  EXPECT_EQ(res::kIllustrationSlotOfFlavor[7], 2);
  EXPECT_STREQ(kFlavorIllustrationArt[2], "sand-printed-v1.png");
  EXPECT_EQ(res::kIllustrationSlotOfFlavor[2], 3);
  EXPECT_STREQ(kFlavorThemes[8].smallKnobArt, "comb-small.png");
  EXPECT_STREQ(kFlavorGrainArt[10], "chip-grain.png");
  EXPECT_STREQ(kTwinDualIllustrationArt, "twin-dual-printed-v1.png");
}

TEST_F(OpenEditor, AFlavorChangeRecoloursTheSliderAndTextsButKeepsTheirFonts) {
  Open();
  SetPlain(fe::kParamFlavor, 9);
  UpdateEditorForFlavor(G(), plugin);
  const FlavorTheme& wah = kFlavorThemes[9];

  int texts = 0;
  G().ForAllControls([&](iplug::IControl& c) {
    if (auto* text = dynamic_cast<iplug::ITextControl*>(&c)) {
      ++texts;
      // Every text's colour becomes the WAH theme's ink, while its font and size stay as they
      // were.
      EXPECT_EQ(text->GetText().FGColor, wah.ink) << text->GetStr();
      if (text->GetStr() == "CONTROLS / OUTPUT") {
        EXPECT_EQ(text->GetText().font, "Jost-Medium");
        EXPECT_EQ(text->GetText().size, 16.f);
      } else if (text->GetStr() == "High (fixed)") {
        EXPECT_EQ(text->GetText().size, 13.f);
      }
    }
    if (auto* slider = dynamic_cast<iplug::IVSliderControl*>(&c)) {
      const iplug::IVStyle& style = slider->GetStyle();
      // The slider's foreground takes the theme background, its own background is transparent, and
      // its other colours take the ink.
      EXPECT_EQ(style.GetColor(iplug::kFG), wah.background);
      EXPECT_EQ(style.GetColor(iplug::kBG), (iplug::IColor{0, 0, 0, 0}));
      for (auto which : {iplug::kPR, iplug::kFR, iplug::kX1}) {
        EXPECT_EQ(style.GetColor(which), wah.ink);
      }
      EXPECT_EQ(style.labelText.FGColor, wah.ink);
      EXPECT_EQ(style.valueText.font, "Jost-Regular");
      EXPECT_FALSE(style.drawShadows);
    }
  });
  // Three text controls: the "back" heading and the two "chaosQuality" texts.
  EXPECT_EQ(texts, 3);
}

} // namespace
