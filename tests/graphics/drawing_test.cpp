// Drawing primitives checked on the pixels of the cairo frame, and the recording context's calls.
#include "pixel_probe.h"

#include "framework/graphics/bitmap_library.h"
#include "framework/graphics/recording_draw_context.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

namespace gfxtest {
namespace {

constexpr IColor kRed{255, 255, 0, 0};
constexpr IColor kBlue{255, 0, 0, 255};

struct Probe {
  int x, y;
  IColor expected;
};

struct PrimitiveCase {
  const char* name;
  std::function<void(IGraphics&)> draw;
  std::vector<Probe> probes;
};

// A stream, not a chain of string additions: g++ 12 at -O3 sees a false overlap in the inlined copies of
// such a chain (-Wrestrict).
std::string Str(const IColor& c) {
  std::ostringstream text;
  text << "(" << c.A << "," << c.R << "," << c.G << "," << c.B << ")";
  return text.str();
}

void ExpectProbes(IGraphics& g, const std::vector<Probe>& probes, const char* name) {
  for (const Probe& p : probes) {
    const IColor got = PixelAt(g, p.x, p.y);
    EXPECT_TRUE(Near(got, p.expected))
        << name << " at " << p.x << "," << p.y << ": " << Str(got) << " expected " << Str(p.expected);
  }
}

TEST(Drawing, PrimitivesCoverTheirShapesAndNothingElse) {
  const IColor black = COLOR_BLACK; // the frame's background
  const std::vector<PrimitiveCase> cases = {
      {"FillRect",
       [](IGraphics& g) {
         g.FillRect(kRed, IRECT{10, 10, 30, 20});
       },
       {{10, 10, kRed}, {29, 19, kRed}, {30, 15, black}, {15, 20, black}}},
      {"FillRoundRect",
       [](IGraphics& g) {
         g.FillRoundRect(kRed, IRECT{10, 10, 50, 50}, 10);
       },
       {{30, 30, kRed}, {10, 30, kRed}, {10, 10, black}, {49, 49, black}}},
      {"DrawRoundRect",
       [](IGraphics& g) {
         g.DrawRoundRect(kRed, IRECT{10, 10, 50, 50}, 4, nullptr, 2);
       },
       {{30, 10, kRed}, {30, 30, black}}},
      {"FillCircle",
       [](IGraphics& g) { g.FillCircle(kRed, 30, 30, 10); },
       {{30, 30, kRed}, {30, 21, kRed}, {21, 21, black}, {30, 41, black}}},
      {"DrawCircle",
       [](IGraphics& g) { g.DrawCircle(kRed, 30, 30, 10, nullptr, 2); },
       {{30, 20, kRed}, {30, 30, black}}},
      // Butt caps: nothing past the end points.
      {"DrawLine",
       [](IGraphics& g) { g.DrawLine(kRed, 10, 30, 50, 30, nullptr, 4); },
       {{10, 29, kRed}, {49, 31, kRed}, {8, 30, black}, {51, 30, black}, {30, 33, black}}},
      // 0..90 degrees clockwise from 12 o'clock: the top-right quarter only.
      {"DrawArc",
       [](IGraphics& g) { g.DrawArc(kRed, 30, 30, 10, 0, 90, nullptr, 2); },
       {{36, 22, kRed}, {23, 37, black}, {23, 22, black}, {37, 38, black}}},
      {"Blend weight",
       [](IGraphics& g) {
         IBlend half{0.5f};
         g.FillRect(COLOR_WHITE, IRECT{10, 10, 20, 20}, &half);
       },
       {{15, 15, IColor{255, 128, 128, 128}}}},
      {"Linear gradient pads beyond its ends",
       [](IGraphics& g) {
         g.PathRect(IRECT{0, 0, 60, 10});
         g.PathFill(IPattern::CreateLinearGradient(10, 0, 50, 0, {kRed, 0.f}, {kBlue, 1.f}));
       },
       {{2, 5, kRed}, {58, 5, kBlue}, {30, 5, IColor{255, 124, 0, 131}}, {30, 12, black}}},
      {"Radial gradient",
       [](IGraphics& g) {
         g.PathRect(IRECT{0, 0, 60, 60});
         g.PathFill(IPattern::CreateRadialGradient(30, 30, 20, {kRed, 0.f}, {kBlue, 1.f}));
       },
       {{30, 30, IColor{255, 246, 0, 9}}, {2, 2, kBlue}}},
      {"Mirror transform",
       [](IGraphics& g) {
         g.PathTransformSave();
         g.PathTransformTranslate(60, 0);
         g.PathTransformScale(-1, 1);
         g.FillRect(kRed, IRECT{0, 0, 10, 10});
         g.PathTransformRestore();
         g.FillRect(kBlue, IRECT{0, 20, 10, 30});
       },
       {{55, 5, kRed}, {5, 5, black}, {5, 25, kBlue}}},
      {"Rotation is clockwise",
       [](IGraphics& g) {
         g.PathTransformSave();
         g.PathTransformTranslate(30, 30);
         g.PathTransformRotate(90);
         g.FillRect(kRed, IRECT{0, -2, 20, 2}); // pointing right before the turn
         g.PathTransformRestore();
       },
       {{30, 45, kRed}, {45, 30, black}, {30, 15, black}}},
  };
  for (const PrimitiveCase& c : cases) {
    IGraphics g(nullptr, 60, 60);
    g.AttachControl(new PaintControl(IRECT{0, 0, 60, 60}, c.draw));
    g.RunFrame();
    ExpectProbes(g, c.probes, c.name);
  }
}

TEST(Drawing, DropShadowDarkensAroundTheDroppedRectangleOnlyInsideTheOuterOne) {
  IGraphics g(nullptr, 100, 100);
  g.AttachControl(new PaintControl(IRECT{0, 0, 100, 100}, [](IGraphics& gr) {
    gr.FillRect(COLOR_WHITE, IRECT{0, 0, 100, 100});
    gr.DrawFastDropShadow(IRECT{30, 30, 70, 70}, IRECT{10, 10, 90, 90}, 3, 0, 10);
  }));
  g.RunFrame();
  const IColor centre = PixelAt(g, 53, 53);
  const IColor edge = PixelAt(g, 73, 53); // just outside the dropped edge at 73: half shadow
  const IColor outside = PixelAt(g, 5, 5);
  EXPECT_NEAR(centre.R, 127, 3); // half-opaque black over white
  EXPECT_GT(edge.R, centre.R);
  EXPECT_LT(edge.R, 255);
  EXPECT_EQ(outside.R, 255);
  EXPECT_EQ(PixelAt(g, 88, 53).R, 255); // beyond the blur: untouched
}

TEST(Drawing, ScreenScaleMultipliesPixelsNotLogicalCoordinates) {
  IGraphics g(nullptr, 40, 30);
  g.SetScreenScale(2.f);
  g.AttachControl(new PaintControl(IRECT{0, 0, 40, 30}, [](IGraphics& gr) {
    gr.FillRect(kRed, IRECT{10, 10, 20, 20});
  }));
  g.RunFrame();
  EXPECT_EQ(g.Canvas().PixelWidth(), 80);
  EXPECT_EQ(g.Canvas().PixelHeight(), 60);
  EXPECT_TRUE(Near(PixelAt(g, 21, 21), kRed));
  EXPECT_TRUE(Near(PixelAt(g, 39, 39), kRed));
  EXPECT_TRUE(Near(PixelAt(g, 41, 30), COLOR_BLACK));
}

TEST(Redraw, OnlyDirtyControlsAndAreasLeftByHiddenOnesArePainted) {
  IGraphics g(nullptr, 100, 100);
  auto* back =
      static_cast<PaintControl*>(g.AttachControl(new PaintControl(IRECT{0, 0, 100, 100}, [](IGraphics& gr) {
        gr.FillRect(kBlue, IRECT{0, 0, 100, 100});
      })));
  auto* a =
      static_cast<PaintControl*>(g.AttachControl(new PaintControl(IRECT{10, 10, 20, 20}, [](IGraphics& gr) {
        gr.FillRect(kRed, IRECT{10, 10, 20, 20});
      })));
  auto* b =
      static_cast<PaintControl*>(g.AttachControl(new PaintControl(IRECT{60, 60, 70, 70}, [](IGraphics& gr) {
        gr.FillRect(kRed, IRECT{60, 60, 70, 70});
      })));

  EXPECT_EQ(g.RunFrame(), (IRECT{0, 0, 100, 100}));
  EXPECT_TRUE(g.RunFrame().Empty());
  EXPECT_EQ(back->paints, 1);

  a->SetDirty(false);
  EXPECT_EQ(g.RunFrame(), (IRECT{10, 10, 20, 20}));
  EXPECT_EQ(back->paints, 2); // under the dirty area, in index order
  EXPECT_EQ(a->paints, 2);
  EXPECT_EQ(b->paints, 1);

  b->Hide(true);
  EXPECT_EQ(g.RunFrame(), (IRECT{60, 60, 70, 70}));
  EXPECT_EQ(b->paints, 1);
  EXPECT_TRUE(Near(PixelAt(g, 65, 65), kBlue));

  // Moving a control repaints where it was and where it is.
  a->SetTargetAndDrawRECTs(IRECT{30, 10, 40, 20});
  EXPECT_EQ(g.RunFrame(), (IRECT{10, 10, 40, 20}));
}

std::vector<std::uint8_t> FramePixels(IGraphics& g) {
  CairoDrawContext& canvas = g.Canvas();
  const unsigned char* p = canvas.Pixels();
  return {p, p + static_cast<std::ptrdiff_t>(canvas.Stride()) * canvas.PixelHeight()};
}

// Controls on fractional coordinates change colour, move and hide, each change repainted alone; the frame
// must then be the one a repaint of everything paints, at every screen scale. A repaint clipped inside a
// pixel would blend with what the pixel held before.
TEST(Redraw, PartialRepaintsPaintWhatAFullRepaintWould) {
  for (const float scale : {1.f, 1.5f, 2.f}) {
    SCOPED_TRACE(scale);
    IGraphics g(nullptr, 120, 90);
    g.SetScreenScale(scale);
    // Not a gradient: pixman steps gradients along each span, so their last bit depends on where the
    // repainted area starts.
    g.AttachControl(new PaintControl(IRECT{0, 0, 120, 90}, [](IGraphics& gr) {
      gr.FillRect(kBlue, IRECT{0, 0, 120, 90});
      gr.FillCircle(COLOR_WHITE, 50.f, 40.f, 33.3f);
    }));
    IColor colour = kRed;
    auto* spot = static_cast<PaintControl*>(
        g.AttachControl(new PaintControl(IRECT{10.3f, 10.6f, 30.2f, 20.5f}, [&colour](IGraphics& gr) {
          gr.FillCircle(colour, 25.4f, 17.7f, 6.3f);
          gr.FillRect(IColor{128, colour.R, colour.G, 0}, IRECT{10.3f, 10.6f, 20.7f, 20.5f});
        })));
    g.RunFrame();
    colour = IColor{255, 20, 200, 40};
    spot->SetDirty(false);
    g.RunFrame();
    spot->SetTargetAndDrawRECTs(IRECT{40.7f, 33.1f, 60.6f, 43.0f});
    g.RunFrame();
    spot->Hide(true);
    g.RunFrame();
    spot->Hide(false);
    spot->SetTargetAndDrawRECTs(IRECT{5.5f, 5.5f, 25.4f, 15.4f});
    g.RunFrame();
    const std::vector<std::uint8_t> partial = FramePixels(g);

    g.SetAllControlsDirty();
    g.RunFrame();
    EXPECT_TRUE(partial == FramePixels(g));
  }
}

// Two controls far apart change in the same frames (a dragged knob and the display of its value), over a
// backdrop of gradients, which come out a bit different depending on where a clipped paint starts. Their
// areas are repainted apart; the frame must stay the one a repaint of everything paints, at fractional
// screen scales too, also where an area's edge falls inside a control that is not repainted whole.
TEST(Redraw, ChangesFarApartRepaintedApartPaintWhatAFullRepaintWould) {
  for (const float scale : {1.f, 1.25f, 1.5f, 1.75f, 2.f, 2.5f}) {
    SCOPED_TRACE(scale);
    IGraphics g(nullptr, 160, 100);
    g.SetScreenScale(scale);
    g.AttachControl(new PaintControl(IRECT{0, 0, 160, 100}, [](IGraphics& gr) {
      gr.PathClear();
      gr.PathRect(IRECT{0, 0, 160, 100});
      gr.PathFill(IPattern::CreateLinearGradient(3.3f, 0, 151.7f, 0, {kBlue, 0}, {COLOR_WHITE, 1}));
      gr.PathClear();
      gr.PathRect(IRECT{20, 10, 140, 90});
      gr.PathFill(IPattern::CreateRadialGradient(80.4f, 50.2f, 61.f, {IColor{0, 0, 0, 0}, 0}, {kRed, 1}));
    }));
    // Overlaps both changing controls' rectangles.
    g.AttachControl(new PaintControl(IRECT{15.2f, 30.1f, 125.6f, 60.3f}, [](IGraphics& gr) {
      gr.FillCircle(IColor{160, 0, 120, 0}, 70.f, 45.f, 30.2f);
    }));
    int step = 0;
    const auto spot = [&step](float cx, float cy) {
      return [&step, cx, cy](IGraphics& gr) {
        gr.FillCircle(IColor{200, 255, static_cast<int>(step * 40 % 256), 0}, cx, cy, 7.3f);
      };
    };
    auto* left = static_cast<PaintControl*>(
        g.AttachControl(new PaintControl(IRECT{10.3f, 20.6f, 30.2f, 40.5f}, spot(20.2f, 30.6f))));
    auto* right = static_cast<PaintControl*>(
        g.AttachControl(new PaintControl(IRECT{110.7f, 50.1f, 131.6f, 71.3f}, spot(121.1f, 60.7f))));
    g.RunFrame();
    for (step = 1; step < 5; ++step) {
      left->SetDirty(false);
      right->SetDirty(false);
      g.RunFrame();
      EXPECT_EQ(g.RepaintedAreas().size(), 2u);
    }
    right->SetDirty(false);
    g.RunFrame();
    left->Hide(true);
    g.RunFrame();
    const std::vector<std::uint8_t> partial = FramePixels(g);

    g.SetAllControlsDirty();
    g.RunFrame();
    EXPECT_TRUE(partial == FramePixels(g));
  }
}

// A control that marks only a part of itself dirty gets only that part repainted; the rest keeps the
// pixels painted before (here: the old colour), which a marker moving over a still face relies on.
TEST(Redraw, APartMarkedDirtyIsAllThatIsRepainted) {
  IGraphics g(nullptr, 100, 60);
  g.AttachControl(new PaintControl(IRECT{0, 0, 100, 60}, [](IGraphics& gr) {
    gr.FillRect(COLOR_WHITE, IRECT{0, 0, 100, 60});
  }));
  IColor colour = kRed;
  auto* face = static_cast<PaintControl*>(
      g.AttachControl(new PaintControl(IRECT{10, 10, 90, 50}, [&colour](IGraphics& gr) {
        gr.FillRect(colour, IRECT{10, 10, 90, 50});
      })));
  g.RunFrame();
  colour = kBlue;
  face->SetDirtyPart(IRECT{20.5f, 15, 30, 25});
  face->SetDirtyPart(IRECT{85, 40, 120, 70}); // reaches out of the control: only its inside counts
  EXPECT_EQ(g.RunFrame(), (IRECT{20, 15, 90, 50}));
  ASSERT_EQ(g.RepaintedAreas().size(), 2u);
  EXPECT_TRUE(Near(PixelAt(g, 25, 20), kBlue));
  EXPECT_TRUE(Near(PixelAt(g, 87, 45), kBlue));
  EXPECT_TRUE(Near(PixelAt(g, 50, 30), kRed));
  EXPECT_TRUE(g.RunFrame().Empty());
}

// A control with a still part that keeps changing (a turning knob over its face): frames keep the still
// part with what lies beneath and paint only the rest, until what the still part shows (its key) changes.
// Every frame stays the one a repaint of everything paints.
TEST(Redraw, AStillPartIsPaintedAgainOnlyWhenItsKeyChanges) {
  struct Knob : IControl {
    int face = 0;   // what the still part shows
    int still = 0;  // how often it was painted
    float turn = 0; // the moving part
    Knob() : IControl(IRECT{20.3f, 10.6f, 70.2f, 60.5f}) {}
    std::optional<StillPartKey> GetStillPartKey() const override {
      StillPartKey key;
      key.words[0] = static_cast<std::uint64_t>(face);
      return key;
    }
    void PaintStillPart(IGraphics& g) override {
      ++still;
      g.PathClear();
      g.PathRect(GetRECT());
      g.PathFill(IPattern::CreateLinearGradient(20.3f, 0, 70.2f, 0, {IColor{255, face * 60, 0, 0}, 0},
                                                {IColor{200, 0, 90, 255}, 1}));
    }
    void PaintOverStillPart(IGraphics& g) override {
      g.FillCircle(COLOR_WHITE, 45.f + 12.f * std::cos(turn), 35.f + 12.f * std::sin(turn), 5.3f);
    }
    void Paint(IGraphics& g) override {
      PaintStillPart(g);
      PaintOverStillPart(g);
    }
  };
  for (const float scale : {1.f, 1.5f}) {
    SCOPED_TRACE(scale);
    IGraphics g(nullptr, 100, 80);
    g.SetScreenScale(scale);
    g.AttachControl(new PaintControl(IRECT{0, 0, 100, 80}, [](IGraphics& gr) {
      gr.PathClear();
      gr.PathRect(IRECT{0, 0, 100, 80});
      gr.PathFill(IPattern::CreateRadialGradient(50.3f, 40.1f, 70.f, {kBlue, 0}, {COLOR_WHITE, 1}));
    }));
    auto* knob = static_cast<Knob*>(g.AttachControl(new Knob));
    g.RunFrame();
    const auto fullRepaint = [&g] {
      const std::vector<std::uint8_t> partial = FramePixels(g);
      g.SetAllControlsDirty();
      g.RunFrame();
      return partial == FramePixels(g);
    };
    EXPECT_TRUE(fullRepaint());
    knob->still = 0;
    for (int i = 0; i < 4; ++i) {
      knob->turn += 0.7f;
      knob->SetDirty(false);
      g.RunFrame();
    }
    EXPECT_EQ(knob->still, 1) << "kept from the first frame of the turns on";
    knob->face = 2;
    for (int i = 0; i < 2; ++i) {
      knob->turn += 0.7f;
      knob->SetDirty(false);
      g.RunFrame();
    }
    EXPECT_EQ(knob->still, 2) << "the new face";
    EXPECT_TRUE(fullRepaint());
  }
}

// The shadow's mask is kept between frames: a shadow with other bounds must not reuse it.
TEST(Drawing, ADropShadowWithOtherBoundsIsNotTheOneBefore) {
  const auto shadow = [](const IRECT& inner) {
    return [inner](IGraphics& gr) {
      gr.FillRect(COLOR_WHITE, IRECT{0, 0, 100, 100});
      gr.DrawFastDropShadow(inner, inner.GetPadded(12.f), 3, 0, 10);
    };
  };
  IGraphics fresh(nullptr, 100, 100);
  fresh.AttachControl(new PaintControl(IRECT{0, 0, 100, 100}, shadow(IRECT{40, 35, 80, 60})));
  fresh.RunFrame();

  IGraphics reused(nullptr, 100, 100);
  bool second = false;
  reused.AttachControl(new PaintControl(IRECT{0, 0, 100, 100}, [&](IGraphics& gr) {
    shadow(second ? IRECT{40, 35, 80, 60} : IRECT{20, 20, 50, 50})(gr);
  }));
  reused.RunFrame();
  second = true;
  reused.SetAllControlsDirty();
  reused.RunFrame();
  EXPECT_TRUE(FramePixels(fresh) == FramePixels(reused));
}

TEST(Redraw, NeedsRedrawIsAskedOfEveryControlIncludingHiddenOnes) {
  struct Animated : IControl {
    int asked = 0;
    Animated() : IControl(IRECT{0, 0, 10, 10}) {}
    bool NeedsRedraw() override {
      ++asked;
      return IControl::NeedsRedraw();
    }
    void Paint(IGraphics&) override {}
  };
  IGraphics g(nullptr, 20, 20);
  auto* shown = static_cast<Animated*>(g.AttachControl(new Animated));
  auto* hidden = static_cast<Animated*>(g.AttachControl(new Animated));
  hidden->Hide(true);
  g.RunFrame();
  g.RunFrame();
  EXPECT_EQ(shown->asked, 2);
  EXPECT_EQ(hidden->asked, 2);
}

TEST(Recording, PaintersCanBeCheckedOnTheirCallsWithoutPixels) {
  IGraphics g(nullptr, 100, 100);
  RecordingDrawContext rec(&g.Fonts());
  g.SetDrawContext(&rec);
  IBlend weight{0.4f};
  g.FillRoundRect(kRed, IRECT{1, 2, 3, 4}, 5, &weight);
  g.DrawArc(kBlue, 10, 20, 8.25f, 45, 70, nullptr, 1.5f);
  g.PathRect(IRECT{0, 0, 10, 10});
  g.PathFill(IPattern::CreateLinearGradient(0, 0, 10, 0, {kRed, 0}, {kBlue, 1}));
  g.DrawText(IText(14.f, kRed, "Jost-Regular"), "cutoff", IRECT{0, 0, 50, 20});

  ASSERT_EQ(rec.Calls().size(), 5u);
  const DrawCall& round = rec.Calls()[0];
  EXPECT_EQ(round.op, "FillRoundRect");
  EXPECT_EQ(round.args, (std::vector<float>{1, 2, 3, 4, 5}));
  EXPECT_EQ(round.color, kRed);
  EXPECT_FLOAT_EQ(round.blendWeight, 0.4f);
  EXPECT_EQ(rec.CallsNamed("DrawArc")[0].args, (std::vector<float>{10, 20, 8.25f, 45, 70, 1.5f}));
  EXPECT_EQ(rec.CallsNamed("PathFill")[0].pattern.type, EPatternType::Linear);
  EXPECT_EQ(rec.CallsNamed("DrawText")[0].text, "cutoff");
  EXPECT_EQ(rec.CallsNamed("DrawText")[0].style.font, "Jost-Regular");

  // The frame painter clips each control to its part of the dirty area.
  rec.Clear();
  g.AttachControl(new PaintControl(IRECT{10, 10, 30, 30}, [](IGraphics& gr) { gr.FillRect(kRed, IRECT{}); }));
  g.RunFrame();
  std::vector<std::string> ops;
  for (const DrawCall& c : rec.Calls()) {
    ops.push_back(c.op);
  }
  EXPECT_EQ(ops, (std::vector<std::string>{"PushClip", "PushClip", "FillRect", "PopClip", "PopClip"}));
  EXPECT_EQ(rec.Calls()[1].args, (std::vector<float>{10, 10, 30, 30}));
}

} // namespace
} // namespace gfxtest

namespace gfxtest {
namespace {

TEST(Redraw, OverlaysPaintAboveControlsAndTheirAreaIsRepaintedWhenTheyClose) {
  IGraphics g(nullptr, 200, 200);
  auto* panel =
      static_cast<PaintControl*>(g.AttachControl(new PaintControl(IRECT{0, 0, 200, 200}, [](IGraphics& gr) {
        gr.FillRect(IColor{255, 0, 0, 255}, IRECT{0, 0, 200, 200});
      })));
  g.RunFrame();
  IPopupMenu menu("", {"one", "two"});
  g.CreatePopupMenu(*panel, menu, IRECT{20, 20, 40, 30});
  const IRECT item = g.PopupMenuItemRects()[0].second;
  const IRECT painted = g.RunFrame();
  EXPECT_TRUE(painted.Contains(item));
  const IColor inMenu = PixelAt(g, static_cast<int>(item.R) - 3, static_cast<int>(item.MH()));
  EXPECT_GT(inMenu.R, 200); // the menu's light background over the blue panel

  g.DismissPopupMenu();
  EXPECT_TRUE(g.RunFrame().Contains(item));
  EXPECT_TRUE(
      Near(PixelAt(g, static_cast<int>(item.R) - 3, static_cast<int>(item.MH())), IColor{255, 0, 0, 255}));
}

// A closed menu or text field leaves the frame exactly as it was before it opened, also where its edges
// fell between pixels (no seam of half-blended pixels), at any draw scale.
TEST(Redraw, ClosedOverlayLeavesNoTrace) {
  for (const float scale : {1.f, 1.5f}) {
    IGraphics g(nullptr, 200, 200, 60, scale);
    auto* panel =
        static_cast<PaintControl*>(g.AttachControl(new PaintControl(IRECT{0, 0, 200, 200}, [](IGraphics& gr) {
          gr.FillRect(IColor{255, 0, 0, 255}, IRECT{0, 0, 200, 200});
        })));
    g.RunFrame();
    const auto frame = [&g] {
      CairoDrawContext& canvas = g.Canvas();
      const unsigned char* p = canvas.Pixels();
      return std::vector<unsigned char>(p, p + static_cast<std::ptrdiff_t>(canvas.Stride()) *
                                                   canvas.PixelHeight());
    };
    const std::vector<unsigned char> before = frame();
    IPopupMenu menu("", {"Enter value...", "Reset to default"});
    g.CreatePopupMenu(*panel, menu, IRECT{20.3f, 20.6f, 40.3f, 30.6f});
    g.RunFrame();
    ASSERT_NE(frame(), before) << scale;
    g.DismissPopupMenu();
    g.RunFrame();
    EXPECT_EQ(frame(), before) << "menu at scale " << scale;

    g.CreateTextEntry(*panel, IText(14.f), IRECT{30.4f, 50.7f, 97.9f, 70.2f}, "0.1", 0);
    g.RunFrame();
    g.InjectKey(IKeyPress("", vk::kEscape));
    g.RunFrame();
    EXPECT_EQ(frame(), before) << "text entry at scale " << scale;
  }
}

TEST(Redraw, RenderPngWritesTheWholeFrame) {
  IGraphics g(nullptr, 30, 20);
  g.AttachControl(new PaintControl(IRECT{0, 0, 30, 20}, [](IGraphics& gr) {
    gr.FillRect(IColor{255, 10, 200, 30}, IRECT{0, 0, 30, 20});
  }));
  const TempFolder folder("tarragon-render-png");
  const std::string path = folder.Path("frame.png");
  ASSERT_TRUE(g.RenderPng(path.c_str()));
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<unsigned char> bytes(4096);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
  std::fclose(f);
  const auto image = DecodeImage(ResourceBytes(bytes.data(), bytes.size()));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 30);
  EXPECT_EQ(image->height, 20);
  std::uint32_t p = 0;
  std::memcpy(&p, image->pixels.data() + 10 * image->stride + 4 * 15, 4);
  EXPECT_EQ(p, 0xFF0AC81Eu);
}

} // namespace
} // namespace gfxtest
