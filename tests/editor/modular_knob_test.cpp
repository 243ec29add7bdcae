/*
 * Checks how a modular knob paints and where its circle lies. One test records the draw calls of
 * the cutoff knob at value 0.3 and checks the sprite's placement, scale and rotation, the two
 * bitmap cells and the caption. The other feeds KnobGeometry a table of areas and compares the
 * circle it returns. Args picks out the arguments of the nth recorded call with a given op.
 */
#include "editor_fixture.h"

#include "editor/modular_knob.h"
#include "framework/graphics/recording_draw_context.h"
#include "resources/knob_scale.h"

#include <cmath>
#include <vector>

namespace {

using iplug::DrawCall;

// Only calls whose op matches are counted. seen++ compares before it increments, so nth = 0
// returns the first match. An op that appears fewer than nth + 1 times yields an empty vector,
// which the size assertions below catch.
std::vector<float> Args(const std::vector<DrawCall>& calls, std::string_view op, int nth = 0) {
  int seen = 0;
  for (const DrawCall& call : calls) {
    if (call.op == op && seen++ == nth) {
      return call.args;
    }
  }
  return {};
}

// The sprite stands on the knob's circle in its target area, shows frame round(v * 128) and turns by
// the fraction of a frame left over.
TEST_F(OpenEditor, KnobSpriteSitsOnItsCircleAndShowsTheFrameOfItsValue) {
  Open();
  // Control 3 is found by index, so the assertion on its parameter catches a change in the
  // layout's order; the dynamic_cast to a reference throws std::bad_cast if that control is not a
  // ModularKnob.
  auto& cutoff = dynamic_cast<ModularKnob&>(*G().GetControl(3));
  ASSERT_EQ(cutoff.GetParamIdx(), fe::kParamCutoff);
  cutoff.SetValue(0.3);
  iplug::RecordingDrawContext recorder;
  // The recorder sees draws only while it is installed; setting nullptr afterwards detaches it
  // before this local recorder goes out of scope.
  G().SetDrawContext(&recorder);
  cutoff.Paint(G());
  G().SetDrawContext(nullptr);

  // Target (14, 87, 234, 302): centre (124, 184), radius 77, on-screen cell 77 / kKnobRadius.
  const auto size = static_cast<float>(77.0 / res::kKnobRadius);
  const std::vector<float> place = Args(recorder.Calls(), "PathTransformTranslate");
  ASSERT_EQ(place.size(), 2u);
  EXPECT_FLOAT_EQ(place[0], 124.f - size / 2.f);
  EXPECT_FLOAT_EQ(place[1], 184.f - size / 2.f);
  // Sheet cells are 192 px square, so scaling by size / 192 makes one cell span the on-screen
  // size.
  EXPECT_FLOAT_EQ(Args(recorder.Calls(), "PathTransformScale")[0], size / 192.f);
  // 0.3 * 128 = 38.4, which rounds to frame 38; the 0.4 frame left over turns the sprite by 0.4 *
  // 270 / 128 = 0.84375.
  EXPECT_FLOAT_EQ(Args(recorder.Calls(), "PathTransformRotate")[0], (0.3f * 128.f - 38.f) * 270.f / 128.f);

  const std::vector<DrawCall> bitmaps = recorder.CallsNamed("DrawBitmap");
  ASSERT_EQ(bitmaps.size(), 2u);
  EXPECT_EQ(bitmaps[0].text, "cream-base.png");
  EXPECT_EQ(bitmaps[0].args, (std::vector<float>{0, 0, 192, 192, 0, 0}));
  // The last two arguments are the source offsets in the sheet; column 2, row 3 giving frame 38
  // means 12 cells per row, since 3 * 12 + 2 = 38.
  EXPECT_EQ(bitmaps[1].text, "cream.png");
  // Frame 38: column 2, row 3 of the sheet.
  EXPECT_EQ(bitmaps[1].args, (std::vector<float>{0, 0, 192, 192, 2 * 192, 3 * 192}));

  // The caption sits under the circle, last in the ink over four halo copies.
  const std::vector<DrawCall> texts = recorder.CallsNamed("DrawText");
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(texts[4].text, "cutoff");
  // The caption box spans the target's full width (14 to 234) and runs from 5 px below the
  // circle's bottom (184 + 77 = 261, so 266) down to 295.
  EXPECT_EQ(texts[4].args, (std::vector<float>{14, 184 + 77 + 5, 234, 184 + 77 + 34}));
}

// In every row, cx is the middle of the area's left and right edges, e.g. (160 + 292) / 2 = 226.
// cy and the radius depend on the parameter and the big flag: kParamType's cy is 348, not the
// area's middle of 352.
TEST(KnobGeometry, SmallKnobsFitTheirAreas) {
  const struct {
    iplug::IRECT area;
    int param;
    bool big;
    float cx, cy, radius;
  } cases[] = {
      {{14, 87, 234, 302}, fe::kParamCutoff, true, 124, 184, 77},
      {{160, 270, 292, 434}, fe::kParamType, false, 226, 348, 0.34f * 132},
      {{18, 408, 150, 572}, fe::kParamMove, false, 84, 486, 0.34f * 132},
      {{27, 437, 215, 569}, fe::kParamTwinTypeA, false, 121, 488, 32},
      {{27, 173, 215, 305}, fe::kParamTwinCutoffA, false, 121, 224, 0.48f * (132 - 45)},
      {{302, 175, 424, 301}, fe::kParamGateTail, false, 363, 223, 0.48f * (126 - 45)},
  };
  for (const auto& c : cases) {
    const KnobCircle k = KnobGeometry(c.area, c.param, c.big);
    // Streaming the parameter id names the failing row.
    EXPECT_FLOAT_EQ(k.cx, c.cx) << c.param;
    EXPECT_FLOAT_EQ(k.cy, c.cy) << c.param;
    EXPECT_FLOAT_EQ(k.radius, c.radius) << c.param;
  }
}

} // namespace
