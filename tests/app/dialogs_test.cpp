// The program's own dialogs run modally: while one is open, the main window and the editor take no
// input, and the dialog itself does.
#include "framework/app/preferences_dialog.h"
#include "framework/platform/headless.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace iplug {
namespace {

TEST(Dialogs, WhileTheAboutBoxIsOpenOnlyItTakesInput) {
  platform::HeadlessSystem system;
  platform::WindowOptions options;
  options.kind = platform::WindowKind::Main;
  auto main = system.CreateWindow(options);
  ASSERT_TRUE(main->Realize());
  std::vector<std::string> mainSaw;
  main->SetHandler([&mainSaw](const platform::Event& e) {
    mainSaw.push_back(e.type == platform::EventType::MouseDown ? "press" : "other");
    return true;
  });
  bool dialogTookInput = false;
  int ticks = 0;
  system.Loop().AddTimer(std::chrono::milliseconds(16), [&] {
    if (++ticks != 2) {
      return;
    }
    platform::Event press;
    press.type = platform::EventType::MouseDown;
    press.button = platform::MouseButton::Left;
    main->Send(press);
    for (platform::TopLevel* t : platform::WindowRegistry::Instance().List()) {
      if (t->Kind() == platform::WindowKind::Dialog) {
        dialogTookInput = platform::WindowRegistry::Instance().AcceptsInput(t);
        t->Cancel(); // its close button
      }
    }
  });
  RunAboutDialog(system, {"Tarragon"});
  EXPECT_GE(ticks, 2);
  EXPECT_TRUE(mainSaw.empty()) << "a press on the main window while the dialog was open";
  EXPECT_TRUE(dialogTookInput);
  platform::Event press;
  press.type = platform::EventType::MouseDown;
  main->Send(press);
  EXPECT_EQ(mainSaw, std::vector<std::string>{"press"}) << "input reaches the main window again";
}

} // namespace
} // namespace iplug
