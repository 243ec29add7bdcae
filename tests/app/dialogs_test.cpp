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
  RunAboutDialog(system, main.get(), {"Tarragon"});
  EXPECT_GE(ticks, 2);
  EXPECT_TRUE(mainSaw.empty()) << "a press on the main window while the dialog was open";
  EXPECT_TRUE(dialogTookInput);
  platform::Event press;
  press.type = platform::EventType::MouseDown;
  main->Send(press);
  EXPECT_EQ(mainSaw, std::vector<std::string>{"press"}) << "input reaches the main window again";
}

// A window manager keeps a dialog above the window it belongs to and centres it there: About and
// Preferences say which window that is.
TEST(Dialogs, AboutAndPreferencesBelongToTheWindowTheyOpenOver) {
  struct Case {
    const char* name;
    void (*run)(platform::WindowSystem&, const platform::TopLevel*);
  };
  const Case cases[] = {
      {"About",
       [](platform::WindowSystem& s, const platform::TopLevel* owner) { RunAboutDialog(s, owner, {"x"}); }},
      {"Preferences",
       [](platform::WindowSystem& s, const platform::TopLevel* owner) {
         DeviceCatalog catalog;
         catalog.driverTypes = [] { return std::vector<std::string>{"JACK"}; };
         catalog.audioDevices = [](const std::string&) { return std::vector<AudioDeviceInfo>{}; };
         catalog.midiInputs = [](const std::string&) { return std::vector<std::string>{}; };
         catalog.midiOutputs = [](const std::string&) { return std::vector<std::string>{}; };
         RunPreferencesDialog(s, owner, AppSettings{}, catalog, [](const AppSettings&) {});
       }},
  };
  for (const Case& c : cases) {
    platform::HeadlessSystem system;
    platform::WindowOptions options;
    options.kind = platform::WindowKind::Main;
    auto main = system.CreateWindow(options);
    ASSERT_TRUE(main->Realize());
    const platform::TopLevel* owner = nullptr;
    std::string title;
    const platform::TimerId timer = system.Loop().AddTimer(std::chrono::milliseconds(16), [&] {
      for (platform::TopLevel* t : platform::WindowRegistry::Instance().List()) {
        if (t->Kind() == platform::WindowKind::Dialog && t->IsVisible()) {
          owner = t->Owner();
          title = t->Title();
          t->Cancel();
        }
      }
    });
    c.run(system, main.get());
    system.Loop().RemoveTimer(timer);
    EXPECT_EQ(title, c.name);
    EXPECT_EQ(owner, main.get()) << c.name;
  }
}

} // namespace
} // namespace iplug
