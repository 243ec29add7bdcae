#include "editor_fixture.h"

#include "editor/personality_selector.h"
#include "framework/graphics/recording_draw_context.h"

namespace {

using iplug::EMouseAction;

// A click and a double click both open the flavor list; a selector whose prompt is disabled opens nothing.
TEST_F(OpenEditor, SelectorOpensTheFlavorListOnClickAndDoubleClick) {
  Open();
  auto& selector = dynamic_cast<PersonalitySelector&>(*G().GetControl(2));
  const iplug::IRECT r = selector.GetTargetRECT();
  const struct {
    int clicks;
    bool promptDisabled;
    bool opens;
  } cases[] = {{1, false, true}, {2, false, true}, {1, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clicks);
    selector.DisablePrompt(c.promptDisabled);
    const iplug::GestureLog before = plugin.gestureLog;
    G().InjectMouse(EMouseAction::Down, r.MW(), r.MH(), {.L = true}, c.clicks);
    G().InjectMouse(EMouseAction::Up, r.MW(), r.MH(), {.L = true});
    EXPECT_EQ(G().IsPopupMenuOpen(), c.opens);
    // A click's gesture ends with its release although the menu is open; a double click has none.
    EXPECT_EQ(plugin.gestureLog.begins - before.begins, c.clicks == 1 ? 1 : 0);
    EXPECT_EQ(plugin.gestureLog.ends - before.ends, c.clicks == 1 ? 1 : 0);
    if (c.opens) {
      EXPECT_EQ(G().PopupMenuItemRects().size(), 11u);
      G().DismissPopupMenu();
    }
  }
}

// A double click as a user makes it: the first press opens the list, and the second press, which lands
// on the selector beside the open list, leaves it open to choose from.
TEST_F(OpenEditor, SelectorDoubleClickLeavesTheFlavorListOpen) {
  Open();
  auto& selector = dynamic_cast<PersonalitySelector&>(*G().GetControl(2));
  const iplug::IRECT r = selector.GetTargetRECT();
  // The second press comes with its count from the window (the X11 backend counts real presses).
  G().InjectMouse(EMouseAction::Down, r.MW(), r.MH(), {.L = true}, 1);
  G().InjectMouse(EMouseAction::Up, r.MW(), r.MH(), {.L = true});
  G().InjectMouse(EMouseAction::Down, r.MW() + 1.f, r.MH(), {.L = true}, 2);
  G().InjectMouse(EMouseAction::Up, r.MW() + 1.f, r.MH(), {.L = true});
  ASSERT_TRUE(G().IsPopupMenuOpen());
  const auto items = G().PopupMenuItemRects();
  ASSERT_EQ(items.size(), 11u);
  G().InjectMouse(EMouseAction::Down, items[4].second.MW(), items[4].second.MH(), {.L = true});
  G().InjectMouse(EMouseAction::Up, items[4].second.MW(), items[4].second.MH(), {.L = true});
  EXPECT_FALSE(G().IsPopupMenuOpen());
  EXPECT_EQ(plugin.GetParam(fe::kParamFlavor)->Value(), 4.0);
}

TEST_F(OpenEditor, SelectorNamesTheFlavorInItsInk) {
  SetPlain(fe::kParamFlavor, 4);
  Open();
  auto& selector = dynamic_cast<PersonalitySelector&>(*G().GetControl(2));
  iplug::RecordingDrawContext recorder;
  G().SetDrawContext(&recorder);
  selector.Paint(G());
  G().SetDrawContext(nullptr);
  const auto texts = recorder.CallsNamed("DrawText");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "LIQUID");
  EXPECT_EQ(texts[0].style.FGColor, (iplug::IColor{255, 220, 235, 232}));
  EXPECT_EQ(recorder.Count("DrawLine"), 2); // the chevron
}

} // namespace
