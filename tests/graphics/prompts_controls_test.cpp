// Value prompts (a menu of value names for list parameters, a text field for the others) and the stock
// controls' value laws.
#include "test_support.h"

#include "framework/graphics/stock_controls.h"
#include "framework/platform/clipboard.h"
#include "framework/platform/window.h"

#include <gtest/gtest.h>

namespace gfxtest {
namespace {

using Log = std::vector<std::string>;

// A control with prompting enabled whose typed values are logged and then applied as usual, so
// each test sees both the typed value and whether the plug-in was sent it.
struct Typed : IControl {
  Log& log;
  // DisablePrompt(false) turns prompting on, so PromptUserInput opens a menu or a field for it.
  Typed(const IRECT& r, int param, Log& l) : IControl(r, param), log(l) { DisablePrompt(false); }
  void ApplyTypedValue(double v, int valIdx) override {
    log.push_back("typed " + std::to_string(v));
    IControl::ApplyTypedValue(v, valIdx);
  }
  void Paint(IGraphics&) override {}
};

// Mouse modifiers with only the left button held, for presses and drags.
IMouseMod Left() {
  IMouseMod m;
  m.L = true;
  return m;
}

struct Prompts : ::testing::Test {
  LoggingPlugin plugin;
  IGraphics g{&plugin, 300, 200};
  // Refers to the plug-in's own log, so control and plug-in entries interleave in one vector.
  Log& log = plugin.log;
};

// Parameter 1 is a list of three value names, so prompting it opens a menu rather than a text
// field.
TEST_F(Prompts, ListParameterOffersItsValueNamesWithTheCurrentOneChecked) {
  auto* selector = static_cast<Typed*>(g.AttachControl(new Typed(IRECT{10, 10, 110, 40}, 1, log)));
  selector->PromptUserInput();
  ASSERT_TRUE(g.IsPopupMenuOpen());
  const auto items = g.PopupMenuItemRects();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].first, "low");
  EXPECT_EQ(items[2].first, "high");
  // The control spans 10..40 vertically, so the first item's top at 40 or more places the menu
  // under it.
  EXPECT_GE(items[0].second.T, 40.f); // below the control

  // The menu is a window of the layer, owned by the editor, which the driver can choose from.
  platform::MenuWindow* menu = nullptr;
  for (platform::TopLevel* w : platform::WindowRegistry::Instance().List()) {
    if (w->Kind() == platform::WindowKind::PopupMenu) {
      menu = static_cast<platform::MenuWindow*>(w);
    }
  }
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->ItemTexts(), (std::vector<std::string>{"low", "band", "high"}));
  std::string detail;
  // An unknown item fails and says why in `detail`, leaving the menu open for the valid choice
  // below.
  EXPECT_FALSE(menu->ChooseItem("medium", detail));
  EXPECT_EQ(detail, "no menu item 'medium'");
  EXPECT_TRUE(menu->ChooseItem("high", detail));
  EXPECT_FALSE(g.IsPopupMenuOpen());
  for (platform::TopLevel* w : platform::WindowRegistry::Instance().List()) {
    EXPECT_NE(w->Kind(), platform::WindowKind::PopupMenu);
  }
  // "high" is the third of three names, so the typed normalized value is 1.0 and the plain value
  // is its index, 2.0. "send 1" is the value going to parameter 1.
  EXPECT_EQ(log, (Log{"typed 1.000000", "send 1"}));
  EXPECT_DOUBLE_EQ(plugin.GetParam(1)->Value(), 2.0);

  // Choosing the current value again sends nothing; a disabled prompt opens nothing.
  log.clear();
  selector->PromptUserInput();
  std::string ignored;
  // The menu just opened is the last window in the registry.
  EXPECT_TRUE(static_cast<platform::MenuWindow*>(platform::WindowRegistry::Instance().List().back())
                  ->ChooseItem("high", ignored));
  // The typed value is still logged, but nothing is sent because it equals the current value.
  EXPECT_EQ(log, (Log{"typed 1.000000"}));
  selector->DisablePrompt(true);
  selector->PromptUserInput();
  EXPECT_FALSE(g.IsPopupMenuOpen());
}

// Checks that the field opens over the control with the value's display text "1000", and how each
// way of finishing it leaves the value, the log and the field.
TEST_F(Prompts, TextEntryStartsWithTheDisplayTextAndCommitsOrCancels) {
  auto* knob = static_cast<Typed*>(g.AttachControl(new Typed(IRECT{10, 10, 110, 40}, 0, log)));
  struct Case {
    const char* name;
    std::vector<std::string> typing;
    std::function<void()> finish;
    double expectedPlain;
    Log expectedLog;
    bool staysOpen = false;
  };
  const std::vector<Case> cases = {
      {"enter commits the parsed number",
       {"2500"},
       [&] { g.InjectKey(IKeyPress("", vk::kReturn)); },
       2500.0,
       {"typed " + std::to_string(plugin.GetParam(0)->ToNormalized(2500.0)), "send 0"}},
      {"escape cancels", {"300"}, [&] { g.InjectKey(IKeyPress("", vk::kEscape)); }, 1000.0, {}},
      {"outside click commits",
       {"440 Hz"},
       [&] {
         // (250,150) lies outside both the field and the knob, which span 10..110 by 10..40.
         g.InjectMouse(EMouseAction::Down, 250, 150, Left());
         g.InjectMouse(EMouseAction::Up, 250, 150, Left());
       },
       440.0,
       {"typed " + std::to_string(plugin.GetParam(0)->ToNormalized(440.0)), "send 0"}},
      {"unparsable text changes nothing and keeps the field open, saying so",
       {"loud"},
       [&] { g.InjectKey(IKeyPress("", vk::kReturn)); },
       1000.0,
       {},
       true},
      {"an outside click on unparsable text is used up by the field",
       {"loud"},
       [&] {
         g.InjectMouse(EMouseAction::Down, 250, 150, Left());
         g.InjectMouse(EMouseAction::Up, 250, 150, Left());
       },
       1000.0,
       {},
       true},
  };
  for (const Case& c : cases) {
    // Every case starts from a plain value of 1000 with the knob in step with it, so the field
    // opens with "1000".
    plugin.GetParam(0)->Set(1000.0);
    knob->SetValue(plugin.GetParam(0)->GetNormalized());
    knob->PromptUserInput();
    TextEntryStatus status = g.GetTextEntryStatus();
    ASSERT_TRUE(status.open) << c.name;
    EXPECT_EQ(status.text, u"1000") << c.name;
    EXPECT_EQ(status.rect, knob->GetRECT()) << c.name;
    // Four backspaces leave the field empty whether it opens with all of "1000" selected or with
    // the caret at the end.
    for (int i = 0; i < 4; ++i) {
      g.InjectKey(IKeyPress("", vk::kBack));
    }
    for (const std::string& t : c.typing) {
      g.InjectChar(t);
    }
    log.clear();
    c.finish();
    EXPECT_EQ(g.GetTextEntryStatus().open, c.staysOpen) << c.name;
    EXPECT_EQ(log, c.expectedLog) << c.name;
    EXPECT_DOUBLE_EQ(plugin.GetParam(0)->Value(), c.expectedPlain) << c.name;
    // A field left open keeps the unparsable text with no selection and shows a note. Escape
    // closes it, so the next case opens a fresh field.
    if (c.staysOpen) {
      EXPECT_EQ(g.GetTextEntryStatus().text, u"loud") << c.name;
      EXPECT_EQ(g.GetTextEntryStatus().note, "Not a value") << c.name;
      EXPECT_EQ(g.GetTextEntryStatus().selection, "") << c.name << ": kept as typed, to be mended";
      g.InjectKey(IKeyPress("", vk::kEscape));
    }
  }
}

// Checks that keys go to an open field before the control under the pointer, and that the caret
// moves by whole code points.
TEST_F(Prompts, TextEntryTakesKeysFirstAndEditsByCodePoint) {
  g.AttachControl(new LoggingControl(IRECT{0, 0, 300, 200}, 0, log));
  g.CreateTextEntry(*g.GetControl(0), IText(), IRECT{0, 0, 100, 20}, "a\xC3\xA9", 0);
  // Moves the pointer away from the field, over the logging control, so any key that slipped past
  // the field would be logged.
  g.InjectMouse(EMouseAction::Move, 150, 150, IMouseMod{});
  EXPECT_TRUE(g.InjectKey(IKeyPress("", vk::kEnd)));  // ends the selection the field opens with
  EXPECT_TRUE(g.InjectKey(IKeyPress("", vk::kLeft))); // moves over the two-byte é, not to the control
  EXPECT_TRUE(g.InjectKey(IKeyPress("", vk::kBack))); // deletes "a"
  g.InjectChar("\x01z");                              // control characters are dropped
  // Deleting "a" and typing "z" with the \x01 dropped leaves "zé".
  EXPECT_EQ(g.GetTextEntryStatus().text, u"z\u00e9");
  EXPECT_TRUE(log.empty());
}

// The field's text goes to the driver and to hosts as UTF-16: malformed bytes in the text it opened with
// arrive as U+FFFD, never as a lone surrogate or a character hidden in an overlong form.
TEST_F(Prompts, TextEntryReportsMalformedBytesAsReplacementCharacters) {
  // Each case opens a field with raw bytes and compares the UTF-16 text it reports. A valid
  // four-byte sequence becomes a surrogate pair. In the rejected sequences each byte becomes its
  // own U+FFFD, while a sequence cut short at the end gives a single one.
  g.AttachControl(new LoggingControl(IRECT{0, 0, 300, 200}, 0, log));
  const std::vector<std::pair<std::string, std::u16string>> cases = {
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"\xC0\xAF", u"\uFFFD\uFFFD"},
      {"a\xE2\x82", u"a\uFFFD"},
  };
  for (const auto& [bytes, utf16] : cases) {
    g.CreateTextEntry(*g.GetControl(0), IText(), IRECT{0, 0, 100, 20}, bytes, 0);
    EXPECT_EQ(g.GetTextEntryStatus().text, utf16) << bytes;
  }
}

// A knob 100 px square with no drawing. Its height is the distance that the gearing in the drag
// test is measured against.
struct Knob : IKnobControlBase {
  explicit Knob(int param) : IKnobControlBase(IRECT{0, 0, 100, 100}, param) {}
  void Paint(IGraphics&) override {}
};

TEST_F(Prompts, KnobDragFollowsTheGearedLawAndSnapsSteppedParameters) {
  auto* knob = static_cast<Knob*>(g.AttachControl(new Knob(2)));
  const double start = knob->GetValue(); // 0.5
  g.InjectMouse(EMouseAction::Down, 50, 50, Left());
  // A press on the knob hides the cursor until the release.
  EXPECT_TRUE(g.IsCursorHidden());
  g.InjectMouse(EMouseAction::Drag, 50, 10, Left()); // 40 px up over 100 px at gearing 4: +0.1
  EXPECT_NEAR(knob->GetValue(), start + 0.1, 1e-9);
  IMouseMod fine = Left();
  fine.S = true;
  g.InjectMouse(EMouseAction::Drag, 50, 50, fine); // 40 px down, fine: -0.01
  EXPECT_NEAR(knob->GetValue(), start + 0.09, 1e-9);
  // A drag far past the top clamps at 1.0.
  g.InjectMouse(EMouseAction::Drag, 50, -10000, Left());
  EXPECT_DOUBLE_EQ(knob->GetValue(), 1.0);
  g.InjectMouse(EMouseAction::Up, 50, -10000, Left());
  EXPECT_FALSE(g.IsCursorHidden());
  // One begin/end pair for the gesture, and one send for each of the three drags, each of which
  // changed the value.
  EXPECT_EQ(log, (Log{"begin 2", "send 2", "send 2", "send 2", "end 2"}));

  // Parameter 1 has three values, at normalized 0, 0.5 and 1.
  auto* mode = static_cast<Knob*>(g.AttachControl(new Knob(1)));
  // The target is moved to 100..200 so that presses there miss the first knob.
  mode->SetTargetRECT(IRECT{100, 0, 200, 100});
  g.InjectMouse(EMouseAction::Down, 150, 50, Left());
  g.InjectMouse(EMouseAction::Drag, 150, 30, Left()); // +0.05 from 0.5 snaps back to 0.5
  EXPECT_DOUBLE_EQ(mode->GetValue(), 0.5);
  g.InjectMouse(EMouseAction::Drag, 150, -50, Left()); // +0.25 in all: 0.75 rounds to the top
  EXPECT_DOUBLE_EQ(mode->GetValue(), 1.0);
  g.InjectMouse(EMouseAction::Up, 150, -50, Left());
}

// Each wheel event sends once, with no begin or end, because no gesture is involved.
TEST_F(Prompts, KnobWheelStepsWithoutAGesture) {
  auto* gain = static_cast<Knob*>(g.AttachControl(new Knob(2)));
  // Three wheel units on the continuous parameter add 0.03 to its 0.5.
  g.InjectWheel(50, 50, IMouseMod{}, 3.f);
  EXPECT_NEAR(gain->GetValue(), 0.53, 1e-9);
  auto* mode = static_cast<Knob*>(g.AttachControl(new Knob(1)));
  mode->SetTargetRECT(IRECT{100, 0, 200, 100});
  // On the stepped parameter even -0.2 moves from 0.5 down to the bottom value.
  g.InjectWheel(150, 50, IMouseMod{}, -0.2f);
  EXPECT_DOUBLE_EQ(mode->GetValue(), 0.0);
  g.InjectWheel(150, 50, IMouseMod{}, -1.f);
  EXPECT_DOUBLE_EQ(mode->GetValue(), 0.0);
  EXPECT_EQ(log, (Log{"send 2", "send 1", "send 1"}));
}

TEST_F(Prompts, SliderResizeKeepsItsTargetAndTextControlIgnoresTheMouse) {
  auto* slider = static_cast<IVSliderControl*>(g.AttachControl(new IVSliderControl(
      IRECT{0, 0, 200, 60}, 2, "TRIGGER SENSE", DEFAULT_STYLE, true, EDirection::Horizontal)));
  // SetRECT afterwards must leave the target set here alone, while the track layout follows the
  // new drawing rectangle.
  slider->SetTargetRECT(IRECT{0, 0, 200, 70});
  slider->SetRECT(IRECT{0, 10, 200, 70});
  EXPECT_EQ(slider->GetTargetRECT(), (IRECT{0, 0, 200, 70}));
  EXPECT_GT(slider->GetTrackRect().T, 10.f); // the layout followed the drawing rectangle
  EXPECT_FALSE(slider->GetPromptDisabled());

  // A press at the 200-wide slider's middle and a drag of a quarter of the track's width to the
  // right take the value from 0.5 to 0.75.
  g.InjectMouse(EMouseAction::Down, 100, 40, Left());
  g.InjectMouse(EMouseAction::Drag, 100 + slider->GetTrackRect().W() * 0.25f, 40, Left());
  g.InjectMouse(EMouseAction::Up, 150, 40, Left());
  EXPECT_NEAR(slider->GetValue(), 0.75, 1e-6);

  auto* label = static_cast<ITextControl*>(
      g.AttachControl(new ITextControl(IRECT{0, 0, 200, 70}, "Processing", IText(14.f))));
  // A text label ignores the mouse by default.
  EXPECT_TRUE(label->GetIgnoreMouse());
}

} // namespace
} // namespace gfxtest

namespace gfxtest {
namespace {

// Editing keys of the field, each case from a fresh field holding "1000 Hz" (all of it selected, as the
// field opens), then the text, the selection and the clipboard they leave.
TEST(TextEntryEditing, SelectionKeysAndClipboard) {
  // One editing step, either a key with its modifiers or text to type.
  struct Step {
    int vk = 0;
    bool shift = false, ctrl = false;
    const char* typed = nullptr; // typed text instead of a key
  };
  const auto key = [](int vk, bool shift = false, bool ctrl = false) {
    return Step{vk, shift, ctrl, nullptr};
  };
  const auto type = [](const char* text) { return Step{0, false, false, text}; };
  const struct {
    const char* name;
    std::vector<Step> steps;
    const char* text;
    const char* selected;
    const char* clipboard; // null: left as it was ("clip")
  } cases[] = {
      {"typing replaces the selected text", {type("2k")}, "2k", "", nullptr},
      {"Home then typing inserts at the start", {key(vk::kHome), type("-")}, "-1000 Hz", "", nullptr},
      {"End then Backspace deletes the last character",
       {key(vk::kEnd), key(vk::kBack)},
       "1000 H",
       "",
       nullptr},
      {"Shift+Left from the end selects backwards",
       {key(vk::kEnd), key(vk::kLeft, true), key(vk::kLeft, true), type("kHz")},
       "1000 kHz",
       "",
       nullptr},
      {"Shift+Home selects to the start",
       {key(vk::kEnd), key(vk::kLeft), key(vk::kHome, true)},
       "1000 Hz",
       "1000 H",
       nullptr},
      {"Shift+End selects to the end",
       {key(vk::kHome), key(vk::kRight), key(vk::kEnd, true)},
       "1000 Hz",
       "000 Hz",
       nullptr},
      {"Ctrl+A selects everything again",
       {key(vk::kEnd), key('A', false, true)},
       "1000 Hz",
       "1000 Hz",
       nullptr},
      {"Ctrl+C copies the selection", {key('C', false, true)}, "1000 Hz", "1000 Hz", "1000 Hz"},
      {"Ctrl+X cuts it", {key(vk::kHome), key(vk::kEnd, true), key('X', false, true)}, "", "", "1000 Hz"},
      {"Ctrl+V pastes over the selection", {key('V', false, true)}, "clip", "", nullptr},
      {"Delete removes the selection", {key(vk::kDelete)}, "", "", nullptr},
  };
  // Each case gets its own graphics and a fresh field, so selections and text do not carry over;
  // only the plug-in is shared.
  LoggingPlugin plugin;
  for (const auto& c : cases) {
    IGraphics g(&plugin, 300, 200);
    Log log;
    g.AttachControl(new LoggingControl(IRECT{0, 0, 300, 200}, 0, log));
    g.CreateTextEntry(*g.GetControl(0), IText(), IRECT{0, 0, 100, 20}, "1000 Hz", 0);
    // The clipboard is set to "clip" for every case, so the paste and the unchanged-clipboard
    // checks have a known starting value.
    platform::Clipboard::Instance().SetText("clip");
    for (const Step& step : c.steps) {
      if (step.typed) {
        g.InjectChar(step.typed);
      } else {
        // Every editing key must be consumed by the field rather than passed to the control behind
        // it.
        EXPECT_TRUE(g.InjectKey(IKeyPress("", step.vk, step.shift, step.ctrl))) << c.name;
      }
    }
    const TextEntryStatus status = g.GetTextEntryStatus();
    ASSERT_TRUE(status.open) << c.name;
    // The expected ASCII text is widened to UTF-16 one char at a time to compare with the field's
    // text.
    EXPECT_EQ(status.text, std::u16string(c.text, c.text + std::char_traits<char>::length(c.text))) << c.name;
    EXPECT_EQ(status.selection, c.selected) << c.name;
    // A null expected clipboard means the clipboard still holds "clip".
    EXPECT_EQ(platform::Clipboard::Instance().Text(), c.clipboard ? c.clipboard : "clip") << c.name;
  }
}

} // namespace
} // namespace gfxtest
