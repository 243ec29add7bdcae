// The event rules every editor control leans on: capture and gestures around a press, double clicks,
// the right-button context menu, wheel and keys, hidden and mouse-ignoring controls, touch cancel.
#include "test_support.h"

#include "framework/platform/window.h"

#include <gtest/gtest.h>

#include <functional>

namespace gfxtest {
namespace {

using Log = std::vector<std::string>;

struct Dispatch : ::testing::Test {
  LoggingPlugin plugin;
  IGraphics g{&plugin, 200, 100};
  Log& log = plugin.log;
  IGraphics::TimePoint now{std::chrono::seconds(100)};

  Dispatch() {
    g.SetClock([this] { return now; });
  }

  LoggingControl* Add(const IRECT& r, int param) {
    return static_cast<LoggingControl*>(g.AttachControl(new LoggingControl(r, param, log)));
  }
  static IMouseMod Left(std::uint64_t touch = 0) {
    IMouseMod m;
    m.L = true;
    m.touchId = touch;
    return m;
  }
  static IMouseMod Right() {
    IMouseMod m;
    m.R = true;
    return m;
  }
  void Click(float x, float y, int clicks = 1) {
    g.InjectMouse(EMouseAction::Down, x, y, Left(), clicks);
    g.InjectMouse(EMouseAction::Up, x, y, Left(), clicks);
  }
};

TEST_F(Dispatch, PressWrapsEveryBoundParameterInOneGestureAndDragsGoToTheCapturedControl) {
  Add(IRECT{0, 0, 100, 100}, 0);
  // A control bound to two parameters: the gesture covers both, in value order.
  struct Xy : IControl {
    Log& log;
    explicit Xy(Log& l) : IControl(IRECT{100, 0, 200, 100}, {2, 0}), log(l) {}
    void HandleMouseDown(float, float, const IMouseMod&) override { log.push_back("down"); }
    void HandleMouseDrag(float, float, float dX, float, const IMouseMod&) override {
      SetValue(GetValue(0) + dX / 100.0, 0);
      SetDirty(true, 0);
    }
    void HandleMouseUp(float, float, const IMouseMod&) override { log.push_back("up"); }
    void Paint(IGraphics&) override {}
  };
  g.AttachControl(new Xy(log));

  g.InjectMouse(EMouseAction::Down, 150, 50, Left());
  g.InjectMouse(EMouseAction::Drag, 160, 40, Left()); // leaves the control: still captured
  g.InjectMouse(EMouseAction::Drag, 20, 40, Left());
  g.InjectMouse(EMouseAction::Up, 20, 40, Left());
  EXPECT_EQ(log, (Log{"begin 2", "begin 0", "down", "send 2", "send 2", "up", "end 2", "end 0"}));
  EXPECT_EQ(g.GetCapturedControl(), nullptr);

  log.clear();
  g.InjectMouse(EMouseAction::Down, 10, 10, Left());
  g.InjectMouse(EMouseAction::Drag, 13, 6, Left());
  g.InjectMouse(EMouseAction::Up, 13, 6, Left());
  EXPECT_EQ(log, (Log{"begin 0", "down 10,10", "drag 3,-4", "up 13,6", "end 0"}));
}

TEST_F(Dispatch, HitTestRunsFromTheTopSkippingHiddenIgnoringAndDisabledControls) {
  auto* bottom = Add(IRECT{0, 0, 100, 100}, kNoParameter);
  auto* top = Add(IRECT{0, 0, 100, 100}, kNoParameter);
  struct Case {
    const char* name;
    std::function<void()> setup;
    LoggingControl* expected;
  };
  const std::vector<Case> cases = {
      {"top wins", [] {}, top},
      {"hidden", [&] { top->Hide(true); }, bottom},
      {"ignore mouse", [&] { top->SetIgnoreMouse(true); }, bottom},
      {"disabled", [&] { top->SetDisabled(true); }, bottom},
      {"disabled but wants mouse",
       [&] {
         top->SetDisabled(true);
         top->SetMouseEventsWhenDisabled(true);
       },
       top},
  };
  for (const Case& c : cases) {
    top->Hide(false);
    top->SetIgnoreMouse(false);
    top->SetDisabled(false);
    top->SetMouseEventsWhenDisabled(false);
    c.setup();
    bottom->color = IColor{1, 1, 1, 1};
    log.clear();
    g.InjectMouse(EMouseAction::Down, 5, 5, Left());
    EXPECT_EQ(g.GetCapturedControl(), c.expected) << c.name;
    g.InjectMouse(EMouseAction::Up, 5, 5, Left());
    now += std::chrono::seconds(1);
  }
  // Half-open rectangles: the right and bottom edges are outside.
  g.InjectMouse(EMouseAction::Down, 100, 50, Left());
  EXPECT_EQ(g.GetCapturedControl(), nullptr);
  g.InjectMouse(EMouseAction::Down, 0, 0, Left());
  EXPECT_EQ(g.GetCapturedControl(), top);
}

TEST_F(Dispatch, ClickCountDecidesDoubleClicksWhichHaveNoGestureAndSwallowTheirRelease) {
  auto* knob = Add(IRECT{0, 0, 100, 100}, 0);
  // Single presses stay single however close they come in time and place: the sender's count decides
  // (the window layer counts real presses). Two drags in a row must not reset the knob.
  for (const int ms : {0, 100, 300}) {
    now += std::chrono::seconds(2);
    Click(10, 10);
    now += std::chrono::milliseconds(ms);
    log.clear();
    Click(10, 10);
    EXPECT_EQ(log, (Log{"begin 0", "down 10,10", "up 10,10", "end 0"})) << ms << " ms";
  }

  // The second press of a double click, at once after a single press or on its own.
  log.clear();
  Click(50, 50, 2);
  EXPECT_EQ(log, (Log{"dbl 50,50"}));
  now += std::chrono::seconds(5);
  log.clear();
  Click(50, 50, 2);
  EXPECT_EQ(log, (Log{"dbl 50,50"}));

  // Double-click-as-click controls get a normal press with its gesture.
  knob->SetDblAsSingleClick(true);
  log.clear();
  Click(50, 50, 2);
  EXPECT_EQ(log, (Log{"begin 0", "down 50,50", "up 50,50", "end 0"}));
}

TEST_F(Dispatch, RightPressOpensTheContextMenuOfParameterControlsAndPassesToOthers) {
  auto* knob = Add(IRECT{0, 0, 100, 100}, 0);
  auto* label = Add(IRECT{100, 0, 200, 100}, kNoParameter);
  (void)label;

  // No items: nothing opens, nothing else happens.
  g.InjectMouse(EMouseAction::Down, 10, 10, Right());
  EXPECT_FALSE(g.IsPopupMenuOpen());
  EXPECT_TRUE(log.empty());

  knob->contextItems = {"Enter value...", "Reset to default"};
  g.InjectMouse(EMouseAction::Down, 10, 10, Right());
  g.InjectMouse(EMouseAction::Up, 10, 10, Right());
  ASSERT_TRUE(g.IsPopupMenuOpen());
  const auto items = g.PopupMenuItemRects();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].first, "Reset to default");
  g.InjectMouse(EMouseAction::Down, items[1].second.MW(), items[1].second.MH(), Left());
  g.InjectMouse(EMouseAction::Up, items[1].second.MW(), items[1].second.MH(), Left());
  EXPECT_FALSE(g.IsPopupMenuOpen());
  EXPECT_EQ(log, (Log{"context 1"}));

  log.clear();
  g.InjectMouse(EMouseAction::Down, 150, 10, Right());
  g.InjectMouse(EMouseAction::Up, 150, 10, Right());
  EXPECT_EQ(log, (Log{"right-down 150,10", "up 150,10"}));
}

TEST_F(Dispatch, OpenMenuTakesTheMouseAndOutsidePressOrEscapeDismissesIt) {
  auto* knob = Add(IRECT{0, 0, 100, 100}, 0);
  auto* other = Add(IRECT{100, 0, 200, 100}, kNoParameter);
  (void)other;
  IPopupMenu menu("m", {"one", "two"});
  menu.GetItem(0)->SetEnabled(false);

  g.CreatePopupMenu(*knob, menu, IRECT{0, 0, 10, 10});
  const IRECT first = g.PopupMenuItemRects()[0].second;
  g.InjectMouse(EMouseAction::Down, first.MW(), first.MH(), Left()); // disabled item: stays open
  EXPECT_TRUE(g.IsPopupMenuOpen());
  g.InjectWheel(150, 50, IMouseMod{}, 1.f);
  g.InjectMouse(EMouseAction::Down, 150, 90, Left()); // outside: dismissed and consumed
  g.InjectMouse(EMouseAction::Up, 150, 90, Left());
  EXPECT_FALSE(g.IsPopupMenuOpen());
  EXPECT_EQ(log, (Log{"menu dismissed"}));
  EXPECT_EQ(menu.GetChosenItemIdx(), -1);

  log.clear();
  g.CreatePopupMenu(*knob, menu, IRECT{0, 0, 10, 10});
  EXPECT_TRUE(g.InjectKey(IKeyPress("", vk::kEscape)));
  EXPECT_EQ(log, (Log{"menu dismissed"}));

  log.clear();
  g.CreatePopupMenu(*knob, menu, IRECT{0, 0, 10, 10});
  const IRECT second = g.PopupMenuItemRects()[1].second;
  g.InjectMouse(EMouseAction::Down, second.MW(), second.MH(), Left());
  EXPECT_EQ(log, (Log{"menu 1"}));
  EXPECT_EQ(menu.GetChosenItemIdx(), 1);
}

// The first Up or Down moves from the checked item, over separators and disabled items, and stays on it at
// its end of the list; with none checked it starts from the top or the bottom. Return chooses.
TEST_F(Dispatch, FirstArrowKeyMovesFromTheCheckedItem) {
  auto* knob = Add(IRECT{0, 0, 100, 100}, 0);
  IPopupMenu menu("m");
  menu.AddItem("a");                              // 0
  menu.AddSeparator();                            // 1
  menu.AddItem("b");                              // 2
  menu.AddItem("c", IPopupMenu::Item::kDisabled); // 3
  menu.AddItem("d");                              // 4
  const struct {
    int checked; // -1: none
    int key;
    int chosen;
  } cases[] = {
      {-1, vk::kDown, 0}, {-1, vk::kUp, 4},  {2, vk::kDown, 4},
      {2, vk::kUp, 0},    {4, vk::kDown, 4}, {0, vk::kUp, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "checked " << c.checked << ", key " << c.key);
    menu.CheckItemAlone(c.checked);
    log.clear();
    g.CreatePopupMenu(*knob, menu, IRECT{0, 0, 10, 10});
    EXPECT_TRUE(g.InjectKey(IKeyPress("", c.key)));
    EXPECT_TRUE(g.InjectKey(IKeyPress("", vk::kReturn)));
    EXPECT_EQ(log, (Log{"menu " + std::to_string(c.chosen)}));
  }
}

// A menu taller than the editor stays inside it and scrolls, so that each of its items can be reached by
// the wheel, by the scroll arrows at its ends, by the arrow keys, and by the driver's choice of an item.
TEST_F(Dispatch, MenuTallerThanTheEditorScrollsEveryItemIntoReach) {
  auto* knob = Add(IRECT{0, 0, 100, 100}, 0);
  IPopupMenu menu("long");
  for (int i = 0; i < 30; ++i) {
    if (i % 4 == 3) {
      menu.AddSeparator();
    }
    menu.AddItem("item " + std::to_string(i));
  }
  const int last = menu.NItems() - 1;
  const IRECT editor{0, 0, static_cast<float>(g.Width()), static_cast<float>(g.Height())};
  const auto visible = [&](int index) {
    const IRECT r = g.PopupMenuItemRects()[static_cast<std::size_t>(index)].second;
    return !r.Empty() && editor.Contains(r) && r.H() == 20.f;
  };
  const auto open = [&] {
    log.clear();
    g.CreatePopupMenu(*knob, menu, IRECT{0, 90, 10, 100});
    ASSERT_TRUE(g.IsPopupMenuOpen());
  };
  const auto clickItem = [&](int index) {
    const IRECT r = g.PopupMenuItemRects()[static_cast<std::size_t>(index)].second;
    Click(r.MW(), r.MH());
  };

  struct Way {
    const char* name;
    std::function<void()> scrollDown; // one step towards the end of the list
  };
  const Way ways[] = {
      {"wheel", [&] { g.InjectWheel(20, 50, IMouseMod{}, -1.f); }},
      {"scroll arrow", [&] { Click(20, static_cast<float>(g.Height()) - 3.f); }},
  };
  for (const Way& way : ways) {
    open();
    EXPECT_TRUE(visible(0)) << way.name;
    EXPECT_FALSE(visible(last)) << way.name;
    for (int step = 0; step < 40 && !visible(last); ++step) {
      way.scrollDown();
    }
    ASSERT_TRUE(visible(last)) << way.name;
    EXPECT_FALSE(visible(0)) << way.name;
    EXPECT_TRUE(g.IsPopupMenuOpen()) << way.name << ": scrolling chooses nothing";
    clickItem(last);
    EXPECT_EQ(log, (Log{"menu " + std::to_string(last)})) << way.name;
  }

  // The arrow keys move the highlight over the enabled items and scroll along; Return chooses.
  open();
  EXPECT_TRUE(g.InjectKey(IKeyPress("", vk::kEnd)));
  EXPECT_TRUE(visible(last));
  EXPECT_TRUE(g.InjectKey(IKeyPress("", vk::kUp)));
  EXPECT_TRUE(g.InjectKey(IKeyPress("", vk::kUp)));
  EXPECT_TRUE(g.InjectKey(IKeyPress("", vk::kUp))); // over the separator before "item 27"
  EXPECT_TRUE(g.InjectKey(IKeyPress("", vk::kReturn)));
  EXPECT_EQ(log, (Log{"menu " + std::to_string(last - 4)}));
  open();
  for (int i = 0; i < 3; ++i) {
    g.InjectKey(IKeyPress("", vk::kDown));
  }
  g.InjectKey(IKeyPress("", vk::kReturn));
  EXPECT_EQ(log, (Log{"menu 2"}));

  // The menu window the driver sees chooses items out of view too.
  open();
  auto* window = static_cast<platform::MenuWindow*>(platform::WindowRegistry::Instance().List().back());
  std::string detail;
  EXPECT_TRUE(window->ChooseItem("item 29", detail)) << detail;
  EXPECT_EQ(log, (Log{"menu " + std::to_string(last)}));
}

// However a scrolled menu got where it is, it shows whole rows only (none cut under the top arrow band or
// above the bottom one), and the keys take it right to its end, where the down arrow has nothing left
// to scroll.
TEST_F(Dispatch, ScrolledMenuShowsWholeRowsAndTheKeysReachItsEnd) {
  auto* knob = Add(IRECT{0, 0, 100, 100}, 0);
  IPopupMenu menu("long");
  for (int i = 0; i < 30; ++i) {
    if (i % 4 == 3) {
      menu.AddSeparator();
    }
    menu.AddItem("item " + std::to_string(i));
  }
  const float bottomArrowY = static_cast<float>(g.Height()) - 3.f;
  float topArrowY = 0.f; // just above the first row, as the menu opens
  const auto rects = [&] {
    std::vector<IRECT> out;
    for (const auto& [text, r] : g.PopupMenuItemRects()) {
      out.push_back(r);
    }
    return out;
  };
  const auto expectWholeRows = [&](const std::string& when) {
    ASSERT_TRUE(g.IsPopupMenuOpen()) << when;
    int shown = 0;
    for (int i = 0; i < menu.NItems(); ++i) {
      const IRECT r = rects()[static_cast<std::size_t>(i)];
      if (!r.Empty()) {
        ++shown;
        EXPECT_EQ(r.H(), menu.GetItem(i)->GetIsSeparator() ? 7.f : 20.f) << when << ", item " << i;
      }
    }
    EXPECT_GT(shown, 0) << when;
  };
  const struct {
    const char* name;
    std::function<void()> act;
  } steps[] = {
      {"opened", [] {}},
      {"one wheel notch down", [&] { g.InjectWheel(20, 50, IMouseMod{}, -1.f); }},
      {"a page down by the arrow", [&] { Click(20, bottomArrowY); }},
      {"another page down", [&] { Click(20, bottomArrowY); }},
      {"a page up by the arrow", [&] { Click(20, topArrowY); }},
      {"Down keys",
       [&] {
         for (int i = 0; i < 7; ++i) {
           g.InjectKey(IKeyPress("", vk::kDown));
         }
       }},
      {"End", [&] { g.InjectKey(IKeyPress("", vk::kEnd)); }},
      {"Up keys",
       [&] {
         for (int i = 0; i < 6; ++i) {
           g.InjectKey(IKeyPress("", vk::kUp));
         }
       }},
  };
  g.CreatePopupMenu(*knob, menu, IRECT{0, 90, 10, 100});
  ASSERT_TRUE(g.IsPopupMenuOpen());
  topArrowY = rects()[0].T - 3.f;
  for (const auto& step : steps) {
    step.act();
    expectWholeRows(step.name);
  }

  g.InjectKey(IKeyPress("", vk::kEnd));
  const std::vector<IRECT> atEnd = rects();
  EXPECT_FALSE(atEnd.back().Empty()) << "the last item is in view";
  Click(20, bottomArrowY);
  g.InjectWheel(20, 50, IMouseMod{}, -1.f);
  EXPECT_EQ(rects(), atEnd) << "End left some of the list to scroll";
  EXPECT_TRUE(g.IsPopupMenuOpen());
}

TEST_F(Dispatch, WheelAndKeysGoToTheControlUnderThePointerWithoutGestures) {
  Add(IRECT{0, 0, 100, 100}, 0);
  g.InjectWheel(20, 20, IMouseMod{}, -2.f);
  g.InjectMouse(EMouseAction::Move, 30, 30, IMouseMod{});
  EXPECT_TRUE(g.InjectKey(IKeyPress("", vk::kLeft)));
  EXPECT_FALSE(g.InjectKey(IKeyPress("a", 'A'))); // unhandled: back to the host
  g.InjectMouse(EMouseAction::Move, 150, 30, IMouseMod{});
  EXPECT_FALSE(g.InjectKey(IKeyPress("", vk::kLeft)));
  EXPECT_EQ(log, (Log{"wheel -2,0", "key 37", "key 65"}));
}

TEST_F(Dispatch, TouchCancelReleasesTheCaptureWithoutEndingTheGesture) {
  auto* pad = Add(IRECT{0, 0, 100, 100}, kNoParameter);
  pad->SetWantsMultiTouch(true);
  g.InjectMouse(EMouseAction::Down, 10, 10, Left(7));
  g.InjectMouse(EMouseAction::Down, 20, 20, Left(8));
  EXPECT_EQ(g.GetCapturedControl(7), pad);
  EXPECT_EQ(g.GetCapturedControl(8), pad);
  g.InjectTouchCancel(10, 10, Left(7));
  g.InjectMouse(EMouseAction::Up, 10, 10, Left(7)); // nothing captured for 7 any more
  g.InjectMouse(EMouseAction::Up, 20, 20, Left(8));
  EXPECT_EQ(log, (Log{"down 10,10", "down 20,20", "cancel", "up 20,20"}));

  // With a parameter: the press begins, the cancel does not end.
  auto* knob = Add(IRECT{100, 0, 200, 100}, 2);
  (void)knob;
  log.clear();
  g.InjectMouse(EMouseAction::Down, 150, 10, Left());
  g.InjectTouchCancel(150, 10, Left());
  EXPECT_EQ(log, (Log{"begin 2", "down 150,10", "cancel"}));
}

TEST_F(Dispatch, SendingStoresPeersAndRunsTheActionEvenWithoutAChange) {
  auto* a = Add(IRECT{0, 0, 100, 100}, 2);
  auto* b = Add(IRECT{100, 0, 200, 100}, 2);
  int actions = 0;
  a->SetActionFunction([&](IControl*) { ++actions; });
  b->SetClean();
  a->SetValue(0.25);
  a->SetDirty(true);
  a->SetDirty(true);
  EXPECT_EQ(log, (Log{"send 2", "send 2"}));
  EXPECT_DOUBLE_EQ(b->GetValue(), 0.25);
  EXPECT_TRUE(b->IsDirty());
  EXPECT_EQ(actions, 2);
  EXPECT_DOUBLE_EQ(plugin.GetParam(2)->Value(), 0.25);

  // Host values are ignored while a press holds the control.
  g.InjectMouse(EMouseAction::Down, 10, 10, Left());
  g.PushParamToControls(2, 0.9);
  EXPECT_DOUBLE_EQ(a->GetValue(), 0.25);
  EXPECT_DOUBLE_EQ(b->GetValue(), 0.9);
  g.InjectMouse(EMouseAction::Up, 10, 10, Left());
}

TEST_F(Dispatch, AttachReadsParameterValuesBeforeOnInitAndSetsTheGroupAfter) {
  struct Probe : IControl {
    double seen = -1;
    std::string groupSeen = "unset";
    Probe() : IControl(IRECT{0, 0, 10, 10}, 1) {}
    void OnInit() override {
      seen = GetValue();
      groupSeen = GetGroup();
    }
    void Paint(IGraphics&) override {}
  };
  auto* p = static_cast<Probe*>(g.AttachControl(new Probe, 42, "front"));
  EXPECT_DOUBLE_EQ(p->seen, 0.5); // "band" of three
  EXPECT_EQ(p->groupSeen, "");
  EXPECT_EQ(p->GetGroup(), "front");
  EXPECT_EQ(g.GetControlWithTag(42), p);
}

} // namespace
} // namespace gfxtest
