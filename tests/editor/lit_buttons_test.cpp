/*
 * Checks the lit-button painter and the LitButtons control in an opened editor. Paint calls are
 * captured by swapping a recording draw context into the graphics, filtered by operation name, and
 * compared with expected rectangles, colours and texts. Clicks are injected as mouse down/up pairs
 * and checked against parameter values and the change counts in the plugin's gesture log. Each
 * test opens the editor before it looks for a control.
 */
#include "editor_fixture.h"

#include "editor/lit_button_painter.h"
#include "editor/lit_buttons.h"
#include "framework/graphics/recording_draw_context.h"

#include <string>
#include <vector>

namespace {

using iplug::DrawCall;
using iplug::EMouseAction;
using iplug::IRECT;

// The recorder is the graphics' draw context only while paint runs, and it is unset before
// returning because the local recorder dies when this function ends.
std::vector<DrawCall> Record(iplug::IGraphics& g, const std::function<void()>& paint) {
  iplug::RecordingDrawContext recorder;
  g.SetDrawContext(&recorder);
  paint();
  g.SetDrawContext(nullptr);
  return recorder.Calls();
}

// Calls keep their painting order, so the tests can index them, for example texts.back() as the
// last text painted.
std::vector<DrawCall> Named(const std::vector<DrawCall>& calls, std::string_view op) {
  std::vector<DrawCall> out;
  for (const DrawCall& c : calls) {
    if (c.op == op) {
      out.push_back(c);
    }
  }
  return out;
}

TEST_F(OpenEditor, LitButtonCapFollowsItsPressAndLitStates) {
  Open();
  const struct {
    bool lit, pressed;
    IRECT inner;
    std::size_t labels;
    iplug::IColor face, label;
  } cases[] = {
      {true, true, {2, 3, 98, 39}, 3, {255, 113, 88, 51}, {255, 255, 229, 170}},
      {false, false, {2, 2, 98, 38}, 1, {255, 62, 65, 62}, {255, 203, 207, 196}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lit);
    IRECT inner;
    const auto calls = Record(G(), [&] {
      // DrawLitButton returns the face rectangle. The lit, pressed case gives {2,3,98,39}, one
      // pixel lower than the unlit, unpressed {2,2,98,38}.
      inner = DrawLitButton(G(), {0, 0, 100, 40}, "LINK", c.lit, c.pressed, 13.f);
    });
    EXPECT_EQ(inner, c.inner);

    const auto rounds = Named(calls, "FillRoundRect");
    ASSERT_EQ(rounds.size(), 3u);
    // There are three rounded fills: a copy shifted 2 px down, the body at the given rectangle,
    // and the face with radius 3.
    EXPECT_EQ(rounds[0].args, (std::vector<float>{0, 2, 100, 42, 5}));
    EXPECT_EQ(rounds[1].args, (std::vector<float>{0, 0, 100, 40, 5}));
    EXPECT_EQ(rounds[2].args, (std::vector<float>{c.inner.L, c.inner.T, c.inner.R, c.inner.B, 3}));
    EXPECT_EQ(rounds[2].color, c.face);

    const auto texts = Named(calls, "DrawText");
    ASSERT_EQ(texts.size(), c.labels);
    // The label box is the face with its bottom raised 5 px, so the lit case gives {2,3,98,34}.
    const IRECT label{c.inner.L, c.inner.T, c.inner.R, c.inner.B - 5};
    // A lit label first draws two faint copies (alpha 60), shifted 1 px left and right, which is
    // why it has 3 texts against 1.
    if (c.lit) {
      EXPECT_EQ(texts[0].args, (std::vector<float>{label.L - 1, label.T, label.R - 1, label.B}));
      EXPECT_EQ(texts[1].args, (std::vector<float>{label.L + 1, label.T, label.R + 1, label.B}));
      EXPECT_EQ(texts[0].style.FGColor, (iplug::IColor{60, 255, 189, 76}));
    }
    EXPECT_EQ(texts.back().args, (std::vector<float>{label.L, label.T, label.R, label.B}));
    EXPECT_EQ(texts.back().style.FGColor, c.label);
    EXPECT_EQ(texts.back().style.font, "Jost-Regular");
    EXPECT_EQ(texts.back().style.size, 13.f);

    // Highlight, then the indicator wide and narrow, at 4 px above the face's bottom, centred.
    const auto lines = Named(calls, "DrawLine");
    ASSERT_EQ(lines.size(), 3u);
    // The lines sit at y = face bottom - 4, which is 35 when lit. They are centred on x = 50: the
    // wide one spans 41..59 at 4 px and the narrow one 42..58 at 1.5 px. The first line, the
    // highlight, is not checked.
    const float y = c.inner.B - 4;
    EXPECT_EQ(lines[1].args, (std::vector<float>{41, y, 59, y, 4}));
    EXPECT_EQ(lines[2].args, (std::vector<float>{42, y, 58, y, 1.5f}));
  }
}

LitButtons* FindButtons(iplug::IGraphics& g, int param) {
  for (int i = 0; i < g.NControls(); ++i) {
    if (auto* b = dynamic_cast<LitButtons*>(g.GetControl(i)); b && b->GetParamIdx() == param) {
      return b;
    }
  }
  return nullptr;
}

// The click count goes only with the Down event; Up always carries the default.
void Click(iplug::IGraphics& g, float x, float y, int clicks = 1) {
  g.InjectMouse(EMouseAction::Down, x, y, {.L = true}, clicks);
  g.InjectMouse(EMouseAction::Up, x, y, {.L = true});
}

// Where a click lands on the SOURCE row picks the segment; the last is reached at and past its end.
TEST_F(OpenEditor, SourceRowClickPicksTheSegmentUnderTheMouse) {
  Open();
  LitButtons* source = FindButtons(G(), fe::kParamSource);
  ASSERT_NE(source, nullptr);
  const IRECT t = source->GetTargetRECT();
  // The clickable row starts 21 px below the control's top, under the 20 px caption band.
  EXPECT_EQ(t.T, source->GetRECT().T + 21);
  const float y = t.MH();
  const struct {
    float x;
    double value;
  } cases[] = {{t.L + 1, 0.0}, {t.MW(), 0.5}, {t.R - 0.5f, 1.0}, {t.MW(), 0.5}};
  for (const auto& c : cases) {
    const int sends = plugin.gestureLog.sends;
    Click(G(), c.x, y);
    EXPECT_DOUBLE_EQ(plugin.GetParam(fe::kParamSource)->GetNormalized(), c.value) << c.x;
    // An already lit segment sends its value again.
    EXPECT_EQ(plugin.gestureLog.sends, sends + 1);
  }
  // A position beyond the right end (as a double click on the edge could compute) stays on the last.
  source->HandleMouseDown(t.R + 30, y, {});
  EXPECT_DOUBLE_EQ(source->GetValue(), 1.0);
}

TEST_F(OpenEditor, ToggleMomentaryAndFlipButtonsCountTheirGestures) {
  SetPlain(fe::kParamFlavor, 7); // TWIN shows LINK
  Open();
  LitButtons* link = FindButtons(G(), fe::kParamTwinLink);
  ASSERT_NE(link, nullptr);
  const IRECT l = link->GetTargetRECT();
  // Starting from 0, each click toggles LINK: 1, 0, 1.
  for (double expected : {1.0, 0.0, 1.0}) {
    Click(G(), l.MW(), l.MH());
    EXPECT_DOUBLE_EQ(plugin.GetParam(fe::kParamTwinLink)->Value(), expected);
  }

  // STRIKE is momentary: 1 while held, 0 on release; one begin, two sends, one end.
  LitButtons* strike = FindButtons(G(), fe::kParamPing);
  ASSERT_NE(strike, nullptr);
  // STRIKE is unhidden so that the injected press reaches it in the TWIN view.
  strike->Hide(false);
  const iplug::GestureLog before = plugin.gestureLog;
  const IRECT s = strike->GetTargetRECT();
  G().InjectMouse(EMouseAction::Down, s.MW(), s.MH(), {.L = true});
  EXPECT_DOUBLE_EQ(plugin.GetParam(fe::kParamPing)->Value(), 1.0);
  EXPECT_TRUE(strike->IsPressed());
  EXPECT_TRUE(strike->IsLit(0));
  G().InjectMouse(EMouseAction::Up, s.MW(), s.MH(), {.L = true});
  EXPECT_DOUBLE_EQ(plugin.GetParam(fe::kParamPing)->Value(), 0.0);
  EXPECT_FALSE(strike->IsPressed());
  EXPECT_EQ(plugin.gestureLog.begins - before.begins, 1);
  EXPECT_EQ(plugin.gestureLog.sends - before.sends, 2);
  EXPECT_EQ(plugin.gestureLog.ends - before.ends, 1);

  // A double click strikes without a gesture and leaves nothing held. (The flavor view hid STRIKE again
  // after the last edit, TWIN showing DUAL in its place.)
  strike->Hide(false);
  const iplug::GestureLog beforeDouble = plugin.gestureLog;
  G().InjectMouse(EMouseAction::Down, s.MW(), s.MH(), {.L = true}, 2);
  G().InjectMouse(EMouseAction::Up, s.MW(), s.MH(), {.L = true});
  // The double click sends 1 and then 0, so the value ends at 0 with two sends and no begin.
  EXPECT_DOUBLE_EQ(plugin.GetParam(fe::kParamPing)->Value(), 0.0);
  EXPECT_FALSE(strike->IsPressed());
  EXPECT_EQ(plugin.gestureLog.begins, beforeDouble.begins);
  EXPECT_EQ(plugin.gestureLog.sends - beforeDouble.sends, 2);
}

TEST_F(OpenEditor, FlipSwitchNamesTheFaceItLeadsTo) {
  Open();
  // The flip switch is the LitButtons control bound to no parameter.
  LitButtons* flip = FindButtons(G(), iplug::kNoParameter);
  ASSERT_NE(flip, nullptr);
  // At value 0 it names "back", and after SetValue(1.0) it names "front".
  for (const char* expected : {"back", "front"}) {
    const auto texts = Named(Record(G(), [&] { flip->Paint(G()); }), "DrawText");
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back().text, expected);
    flip->SetValue(1.0);
  }
}

// SOURCE paints its caption, then three caps of which only the lit one has glow copies.
TEST_F(OpenEditor, SelectorRowPaintsCaptionAndOneLitCap) {
  SetPlain(fe::kParamSource, 1);
  Open();
  LitButtons* source = FindButtons(G(), fe::kParamSource);
  ASSERT_NE(source, nullptr);
  const auto texts = Named(Record(G(), [&] { source->Paint(G()); }), "DrawText");
  std::vector<std::string> words;
  for (const DrawCall& t : texts) {
    words.push_back(t.text);
  }
  // With SOURCE at 1, WAVE is lit, so it appears three times: two glow copies and then the label
  // itself.
  EXPECT_EQ(words, (std::vector<std::string>{"source", "FOLLOW", "WAVE", "WAVE", "WAVE", "PLAY"}));
  EXPECT_EQ(texts[0].style.size, 14.f);
  const IRECT r = source->GetRECT();
  EXPECT_EQ(texts[0].args, (std::vector<float>{r.L, r.T, r.R, r.T + 20}));
}

} // namespace
