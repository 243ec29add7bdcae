// The program's own dialogs run modally: while one is open, the main window and the editor take no
// input, and the dialog itself does.
#include "framework/app/preferences_dialog.h"
#include "framework/platform/headless.h"
#include "framework/platform/key_codes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace iplug {
namespace {

// The dialog on the screen, if one is (the last one shown).
platform::HeadlessWindow* ShownDialog(platform::HeadlessSystem& system) {
  platform::HeadlessWindow* dialog = nullptr;
  for (platform::HeadlessWindow* w : system.Windows()) {
    if (w->Kind() == platform::WindowKind::Dialog && w->IsVisible()) {
      dialog = w;
    }
  }
  return dialog;
}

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

// Settings that could not be kept are told in a message over the Preferences, and OK then leaves the
// dialog open instead of closing as if they were saved; once they are kept, OK closes it.
TEST(Dialogs, PreferencesThatCouldNotBeKeptSaySoAndOkStaysOpen) {
  platform::HeadlessSystem system;
  DeviceCatalog catalog;
  catalog.driverTypes = [] { return std::vector<std::string>{"JACK"}; };
  catalog.audioDevices = [](const std::string&) { return std::vector<AudioDeviceInfo>{}; };
  catalog.midiInputs = [](const std::string&) { return std::vector<std::string>{}; };
  catalog.midiOutputs = [](const std::string&) { return std::vector<std::string>{}; };
  const std::string problem = "The settings could not be saved in /nowhere/settings.ini: Not a directory.";
  std::vector<std::string> told;
  const platform::MessageCommand messages = [&told](const platform::MessageRequest& request) {
    told.push_back(request.text);
    return std::vector<std::string>{"true"};
  };
  // The buttons' middles in the dialog: OK, then Apply.
  const struct {
    const char* name;
    float x;
    bool keeps;
    bool closes;
  } presses[] = {
      {"Apply, not kept", 326.f, false, false},
      {"OK, not kept", 236.f, false, false},
      {"OK, kept", 236.f, true, true},
  };
  std::size_t next = 0;
  int applied = 0;
  bool keeps = false;
  int idleTicks = 0;
  system.Loop().AddTimer(std::chrono::milliseconds(16), [&] {
    platform::HeadlessWindow* dialog = ShownDialog(system);
    // A press while the message about the last one is still open would reach nothing.
    if (dialog == nullptr || !platform::WindowRegistry::Instance().AcceptsInput(dialog)) {
      return;
    }
    if (next >= std::size(presses)) {
      if (++idleTicks == 20) {
        ADD_FAILURE() << "OK did not close the dialog once the settings were kept";
        dialog->Cancel();
      }
      return;
    }
    keeps = presses[next].keeps;
    for (const auto type : {platform::EventType::MouseDown, platform::EventType::MouseUp}) {
      platform::Event e;
      e.type = type;
      e.button = platform::MouseButton::Left;
      e.x = presses[next].x;
      e.y = 434.f;
      dialog->Send(e);
    }
    ++next;
  });
  RunPreferencesDialog(
      system, nullptr, AppSettings{}, catalog,
      [&](const AppSettings&) {
        ++applied;
        return keeps ? std::string() : problem;
      },
      messages);
  EXPECT_EQ(next, std::size(presses)) << "the dialog closed before the last press";
  EXPECT_EQ(applied, 3);
  EXPECT_EQ(told, (std::vector<std::string>{problem, problem}));
}

// Escape closes About and cancels the Preferences, Return means OK, as in any desktop dialog, wherever
// the pointer rests; an open choice list keeps the keys it uses.
TEST(Dialogs, EscapeCancelsAndReturnMeansOk) {
  const struct {
    const char* name;
    bool preferences;
    bool openList; // the driver type's list is opened first
    int key;
    int applied;
    bool closes;
  } cases[] = {
      {"About, Escape", false, false, platform::vk::kEscape, 0, true},
      {"About, Return", false, false, platform::vk::kReturn, 0, true},
      {"Preferences, Escape", true, false, platform::vk::kEscape, 0, true},
      {"Preferences, Return", true, false, platform::vk::kReturn, 1, true},
      {"Preferences, another key", true, false, 'A', 0, false},
      {"Preferences, Escape in the open list", true, true, platform::vk::kEscape, 0, false},
  };
  for (const auto& c : cases) {
    platform::HeadlessSystem system;
    int ticks = 0;
    bool cancelled = false;
    system.Loop().AddTimer(std::chrono::milliseconds(16), [&] {
      platform::HeadlessWindow* dialog = ShownDialog(system);
      if (dialog == nullptr) {
        return;
      }
      ++ticks;
      const auto send = [dialog](platform::EventType type, int key = 0) {
        platform::Event e;
        e.type = type;
        e.button = platform::MouseButton::Left;
        e.x = 300.f; // over the driver type's choice (About: its text)
        e.y = 56.f;
        e.vk = key;
        dialog->Send(e);
      };
      if (ticks == 1) {
        send(platform::EventType::MouseMove);
        if (c.openList) {
          send(platform::EventType::MouseDown);
          send(platform::EventType::MouseUp);
        }
        send(platform::EventType::KeyDown, c.key);
      } else if (ticks == 10) {
        cancelled = true;
        dialog->Cancel();
      }
    });
    int applied = 0;
    if (c.preferences) {
      DeviceCatalog catalog;
      catalog.driverTypes = [] { return std::vector<std::string>{"JACK", "ALSA"}; };
      catalog.audioDevices = [](const std::string&) { return std::vector<AudioDeviceInfo>{}; };
      catalog.midiInputs = [](const std::string&) { return std::vector<std::string>{}; };
      catalog.midiOutputs = [](const std::string&) { return std::vector<std::string>{}; };
      RunPreferencesDialog(system, nullptr, AppSettings{}, catalog, [&applied](const AppSettings&) {
        ++applied;
        return std::string();
      });
    } else {
      RunAboutDialog(system, nullptr, {"Tarragon"});
    }
    EXPECT_GE(ticks, 1) << c.name;
    EXPECT_EQ(!cancelled, c.closes) << c.name;
    EXPECT_EQ(applied, c.applied) << c.name;
  }
}

// In the Preferences' choice lists the first Up or Down moves from the checked item (the saved choice), as
// the keys of a user who opens a list and steps to the next entry expect; Return chooses, and Return again
// means OK.
TEST(Dialogs, FirstArrowKeyInAChoiceListMovesFromTheCheckedItem) {
  constexpr float kMidiInputDevice = 304.f; // the middles of the MIDI rows
  constexpr float kMidiInputChannel = 334.f;
  constexpr float kMidiOutputDevice = 364.f;
  constexpr float kMidiOutputChannel = 394.f;
  using platform::vk::kDown;
  using platform::vk::kUp;
  const struct {
    const char* name;
    float row;
    std::vector<int> keys;
    std::string applied; // the MIDI settings handed out on OK
  } cases[] = {
      {"input channel 7, Down Down Down", kMidiInputChannel, {kDown, kDown, kDown}, "b 10 d 7"},
      {"input channel 7, Up", kMidiInputChannel, {kUp}, "b 6 d 7"},
      {"output channel 7, Down", kMidiOutputChannel, {kDown}, "b 7 d 8"},
      {"input device b, Down", kMidiInputDevice, {kDown}, "c 7 d 7"},
      {"output device d, Up", kMidiOutputDevice, {kUp}, "b 7 c 7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::HeadlessSystem system;
    AppSettings saved;
    saved.midi.inputDevice = "b";
    saved.midi.inputChannel = 7;
    saved.midi.outputDevice = "d";
    saved.midi.outputChannel = 7;
    DeviceCatalog catalog;
    catalog.driverTypes = [] { return std::vector<std::string>{"JACK"}; };
    catalog.audioDevices = [](const std::string&) { return std::vector<AudioDeviceInfo>{}; };
    catalog.midiInputs = [](const std::string&) { return std::vector<std::string>{"a", "b", "c"}; };
    catalog.midiOutputs = [](const std::string&) { return std::vector<std::string>{"c", "d", "e"}; };
    bool sent = false;
    int ticks = 0;
    system.Loop().AddTimer(std::chrono::milliseconds(16), [&] {
      platform::HeadlessWindow* dialog = ShownDialog(system);
      if (dialog == nullptr) {
        return;
      }
      if (++ticks == 20) {
        dialog->Cancel();
      }
      if (sent) {
        return;
      }
      sent = true;
      const auto send = [dialog, &c](platform::EventType type, int key = 0) {
        platform::Event e;
        e.type = type;
        e.button = platform::MouseButton::Left;
        e.x = 300.f; // over the list's choice box
        e.y = c.row;
        e.vk = key;
        dialog->Send(e);
      };
      send(platform::EventType::MouseDown);
      send(platform::EventType::MouseUp);
      for (const int key : c.keys) {
        send(platform::EventType::KeyDown, key);
      }
      send(platform::EventType::KeyDown, platform::vk::kReturn); // chooses
      send(platform::EventType::KeyDown, platform::vk::kReturn); // OK
    });
    std::string applied;
    RunPreferencesDialog(system, nullptr, saved, catalog, [&applied](const AppSettings& s) {
      applied = s.midi.inputDevice + " " + std::to_string(s.midi.inputChannel) + " " + s.midi.outputDevice +
                " " + std::to_string(s.midi.outputChannel);
      return std::string();
    });
    EXPECT_EQ(applied, c.applied);
  }
}

// Where the server sets the rate and buffer size for every client (JACK), the Preferences show what it
// runs at, not saved values it does not use, and offer no choice; elsewhere they offer the choices.
TEST(Dialogs, RateAndBufferSizeShowWhatTheServerRunsAt) {
  AudioDeviceInfo output;
  output.name = "system";
  output.outputChannels = 2;
  output.sampleRates = {44100, 48000};
  AudioSettings saved;
  saved.bufferSize = 512;
  saved.sampleRate = 44100;
  const struct {
    const char* name;
    std::optional<ServerFormat> server;
    FormatChoice buffer;
    FormatChoice rate;
  } cases[] = {
      {"a server at 128 frames and 48 kHz",
       ServerFormat{48000, 128},
       {{"128 (set by the server)"}, 0, false},
       {{"48000 (set by the server)"}, 0, false}},
      {"no server",
       std::nullopt,
       {{"64", "128", "256", "512", "1024", "2048"}, 3, true},
       {{"44100", "48000"}, 0, true}},
  };
  for (const auto& c : cases) {
    const FormatChoice buffer = BufferSizeChoice(saved.bufferSize, c.server);
    const FormatChoice rate = SampleRateChoice(&output, saved, c.server);
    EXPECT_EQ(buffer.items, c.buffer.items) << c.name;
    EXPECT_EQ(buffer.selected, c.buffer.selected) << c.name;
    EXPECT_EQ(buffer.choosable, c.buffer.choosable) << c.name;
    EXPECT_EQ(rate.items, c.rate.items) << c.name;
    EXPECT_EQ(rate.selected, c.rate.selected) << c.name;
    EXPECT_EQ(rate.choosable, c.rate.choosable) << c.name;
  }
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
         RunPreferencesDialog(s, owner, AppSettings{}, catalog,
                              [](const AppSettings&) { return std::string(); });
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
