// Headless windows: lifecycle, the event-filter chain, posted events and the registry of top-level windows.
#include "framework/platform/headless.h"
#include "framework/platform/keyboard.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;

// Builds a left-button mouse event at a position. Other fields keep Event's defaults.
Event Mouse(EventType type, float x, float y) {
  Event e;
  e.type = type;
  e.x = x;
  e.y = y;
  e.button = MouseButton::Left;
  return e;
}

// Filters run newest first, before the handler, and a filter returning true stops the event there.
TEST(Window, FiltersRunNewestFirstAndMaySwallowEventsBeforeTheHandler) {
  HeadlessSystem sys;
  auto w = sys.CreateWindow(WindowOptions{});
  std::vector<std::string> seen;
  w->SetHandler([&](const Event&) {
    seen.push_back("handler");
    return true;
  });
  // Returning false passes the event on to the next-older filter, then to the handler.
  const int outer = w->AddFilter([&](Window&, const Event&) {
    seen.push_back("outer");
    return false;
  });
  bool drop = true;
  // Added last, so it runs first. It swallows moves only while drop is true, and lets every other
  // type through.
  const int inner = w->AddFilter([&](Window&, const Event& e) {
    seen.push_back("inner");
    return drop && e.type == EventType::MouseMove;
  });
  // A swallowed event still counts as handled: Send returns true although the handler never ran.
  EXPECT_TRUE(w->Send(Mouse(EventType::MouseMove, 1, 1)));
  EXPECT_EQ(seen, (std::vector<std::string>{"inner"}));
  seen.clear();
  drop = false;
  w->Send(Mouse(EventType::MouseMove, 1, 1));
  EXPECT_EQ(seen, (std::vector<std::string>{"inner", "outer", "handler"}));
  seen.clear();
  // Filters are removed by the id AddFilter returned. With both gone, only the handler sees the
  // event.
  w->RemoveFilter(inner);
  w->RemoveFilter(outer);
  w->Send(Mouse(EventType::MouseDown, 1, 1));
  EXPECT_EQ(seen, (std::vector<std::string>{"handler"}));
}

// Post queues the event instead of delivering it. Nothing arrives until the loop runs its pending
// work, then events come in posting order.
TEST(Window, PostedEventsArriveFromTheLoopInOrder) {
  HeadlessSystem sys;
  auto w = sys.CreateWindow(WindowOptions{});
  std::vector<float> xs;
  w->SetHandler([&](const Event& e) {
    xs.push_back(e.x);
    return true;
  });
  w->Post(Mouse(EventType::MouseMove, 1, 0));
  w->Post(Mouse(EventType::MouseMove, 2, 0));
  EXPECT_TRUE(xs.empty());
  sys.Loop().RunPending();
  EXPECT_EQ(xs, (std::vector<float>{1, 2}));
}

// A window given a parent is left out of the registry. The listed windows appear in creation
// order, and ownership is checked one way only.
TEST(Window, RegistryListsTopLevelWindowsWithKindOwnerAndVisibility) {
  HeadlessSystem sys;
  WindowOptions editorOptions;
  editorOptions.kind = WindowKind::Main;
  auto main = sys.CreateWindow(editorOptions);
  WindowOptions embedded;
  embedded.parent = 1234; // a host's window: not a top-level window of ours
  auto child = sys.CreateWindow(embedded);
  WindowOptions dialogOptions;
  dialogOptions.kind = WindowKind::Dialog;
  dialogOptions.owner = main.get();
  auto dialog = sys.CreateWindow(dialogOptions);

  const auto& list = WindowRegistry::Instance().List();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], main.get());
  EXPECT_EQ(list[1]->Kind(), WindowKind::Dialog);
  EXPECT_TRUE(WindowRegistry::IsOwnedBy(dialog.get(), main.get()));
  EXPECT_FALSE(WindowRegistry::IsOwnedBy(main.get(), dialog.get()));

  EXPECT_FALSE(dialog->IsVisible());
  dialog->Show(); // not realised yet: stays hidden
  EXPECT_FALSE(dialog->IsVisible());
  // Show does nothing before Realize, so the window must be realised first.
  ASSERT_TRUE(dialog->Realize());
  dialog->Show();
  EXPECT_TRUE(dialog->IsVisible());
  dialog->Hide();
  EXPECT_FALSE(dialog->IsVisible());

  bool closed = false;
  dialog->SetHandler([&](const Event& e) {
    closed = e.type == EventType::Close;
    return true;
  });
  // Cancel reaches the handler as a Close event.
  dialog->Cancel();
  EXPECT_TRUE(closed);
  // Destroying the dialog removes it from the shared registry, leaving only the main window.
  dialog.reset();
  EXPECT_EQ(WindowRegistry::Instance().List().size(), 1u);
}

// KeyboardState is a single shared instance, so the table is saved first and restored at the end
// for other tests. A code outside the table, such as 300, reads as up.
TEST(Keyboard, StateTableAndCharacterToKeyTranslation) {
  auto& kb = KeyboardState::Instance();
  const KeyboardState::Table saved = kb.Get();
  kb.SetDown(0x11, true);
  EXPECT_TRUE(kb.IsDown(0x11));
  kb.SetDown(0x11, false);
  EXPECT_FALSE(kb.IsDown(0x11));
  EXPECT_FALSE(kb.IsDown(300));
  kb.Set(saved);

  struct Case {
    char32_t c;
    int vk;
  };
  // Letters give their upper-case code, and '&' gives the same code as '7'. A character with no
  // key of its own gives 0.
  for (const Case c : {Case{'a', 'A'}, Case{'Z', 'Z'}, Case{'7', '7'}, Case{'&', '7'}, Case{' ', 0x20},
                       Case{'.', 0xBE}, Case{U'\u00e9', 0}}) {
    EXPECT_EQ(VirtualKeyForChar(c.c), c.vk) << static_cast<unsigned>(c.c);
  }
  EXPECT_EQ(EncodeUtf8(U'\u00e9'), "\xC3\xA9");
  // A surrogate is not encoded: the result is empty.
  EXPECT_EQ(EncodeUtf8(0xD800), "");
}

} // namespace
