// The graphics in a headless window: realize -> show -> paint -> hide -> destroy, input arriving through
// the window (with its filters) in physical pixels, and resizing.
#include "pixel_probe.h"
#include "test_support.h"

#include "framework/graphics/editor_window.h"
#include "framework/platform/headless.h"
#include "framework/platform/keyboard.h"

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <unistd.h>

namespace gfxtest {
namespace {

using namespace std::chrono_literals;

// Builds a left-button event at physical window coordinates. Only a move carries the held left
// button, so a move between a press and a release arrives as a drag. The clicks default of 1 can
// be raised to 2 for the second press of a double click.
platform::Event MouseEvent(platform::EventType type, float x, float y, int clicks = 1) {
  platform::Event e;
  e.type = type;
  e.x = x;
  e.y = y;
  e.button = platform::MouseButton::Left;
  e.mods.leftButton = type == platform::EventType::MouseMove;
  e.clicks = clicks;
  return e;
}

// Walks one window through its whole life: opened hidden, shown, repainted only when dirty, hidden
// while a change waits, shown again, and destroyed, checking the presented frames and paint count
// at each step.
TEST(EditorWindow, LifecycleRealizeShowPaintHideDestroy) {
  platform::HeadlessSystem sys;
  IGraphics g(nullptr, 60, 40);
  auto* box =
      static_cast<PaintControl*>(g.AttachControl(new PaintControl(IRECT{0, 0, 60, 40}, [](IGraphics& gr) {
        gr.FillRect(IColor{255, 0, 200, 0}, IRECT{0, 0, 60, 40});
      })));
  // Open realizes the window but leaves it hidden; nothing is presented until Show.
  auto editor = EditorWindow::Open(g, sys, {});
  ASSERT_NE(editor, nullptr);
  // The headless window is read directly for its presented-frame count and pixels, which the plain
  // window interface does not expose.
  auto& window = static_cast<platform::HeadlessWindow&>(editor->GetWindow());
  EXPECT_TRUE(window.IsRealized());
  EXPECT_FALSE(window.IsVisible());
  EXPECT_EQ(g.GetWindow(), &window);
  EXPECT_EQ(g.GetWindowHandle(), window.NativeHandle());

  // With the window hidden, the loop runs for 50 ms and still paints nothing.
  sys.Loop().AdvanceBy(50ms); // hidden: nothing painted
  EXPECT_EQ(window.PresentCount(), 0);
  EXPECT_EQ(box->paints, 0);

  editor->Show();
  sys.Loop().AdvanceBy(17ms);
  EXPECT_EQ(window.PresentCount(), 1);
  // The expected pixel is the fill colour IColor{255, 0, 200, 0} packed as ARGB: alpha 0xFF, red
  // 0x00, green 0xC8 (200), blue 0x00.
  EXPECT_EQ(window.PixelAt(30, 20), 0xFF00C800u);
  sys.Loop().AdvanceBy(100ms); // nothing dirty: no new frames
  EXPECT_EQ(window.PresentCount(), 1);

  box->SetDirty(false);
  sys.Loop().AdvanceBy(17ms);
  EXPECT_EQ(window.PresentCount(), 2);

  // A control made dirty while the window is hidden is not presented, but its dirty mark is kept
  // until the next Show.
  editor->Hide();
  box->SetDirty(false);
  sys.Loop().AdvanceBy(50ms);
  EXPECT_EQ(window.PresentCount(), 2);
  editor->Show(); // the waiting change is painted once shown again
  sys.Loop().AdvanceBy(17ms);
  EXPECT_EQ(window.PresentCount(), 3);
  // Three paints: the first Show, the SetDirty while shown, and the change that waited through the
  // hide.
  EXPECT_EQ(box->paints, 3);

  // Destroying the editor detaches the window from the graphics and takes it out of the registry.
  editor.reset();
  EXPECT_EQ(g.GetWindow(), nullptr);
  EXPECT_TRUE(platform::WindowRegistry::Instance().List().empty());
  // If a frame timer outlived the window, this advance would paint the box a fourth time.
  sys.Loop().AdvanceBy(50ms); // the frame timer is gone with the window
  EXPECT_EQ(box->paints, 3);
}

// Checks that window events reach controls in logical pixels, that filters can swallow them, that
// cursor hiding reaches the window, that keyboard-table modifiers reach controls, and that double
// clicks are passed through.
TEST(EditorWindow, WindowEventsReachControlsInLogicalPixelsUnlessAFilterSwallowsThem) {
  platform::HeadlessSystem sys;
  // At screen scale 2 the 100×100 editor is 200 physical pixels wide, so every coordinate sent
  // below is halved before a control sees it.
  sys.SetScreenScale(2.f);
  LoggingPlugin plugin;
  IGraphics g(&plugin, 100, 100);
  g.AttachControl(new LoggingControl(IRECT{0, 0, 50, 50}, 0, plugin.log));
  auto editor = EditorWindow::Open(g, sys, {});
  ASSERT_NE(editor, nullptr);
  platform::Window& w = editor->GetWindow();
  EXPECT_EQ(w.Width(), 200);

  // Physical (20,40) is logical (10,20), inside the logging control's 0..50 square. The move to
  // (30,40) is logical (15,20), a drag of 5,0. The whole press-to-release gesture is bracketed by
  // begin and end.
  w.Send(MouseEvent(platform::EventType::MouseDown, 20, 40));
  w.Send(MouseEvent(platform::EventType::MouseMove, 30, 40));
  w.Send(MouseEvent(platform::EventType::MouseUp, 30, 40));
  EXPECT_EQ(plugin.log, (std::vector<std::string>{"begin 0", "down 10,20", "drag 5,0", "up 15,20", "end 0"}));

  // A filter that drops the mouse, as the automation driver does with real input during a run.
  // A knob-style press hides the pointer over the window until the release.
  g.HideMouseCursor(true);
  // Hiding the cursor through the graphics changes the window's own cursor visibility, and showing
  // it restores it.
  EXPECT_FALSE(w.IsCursorVisible());
  g.HideMouseCursor(false);
  EXPECT_TRUE(w.IsCursorVisible());

  plugin.log.clear();
  // A filter that returns true swallows the event. This one drops presses and releases before any
  // control sees them. Its id is needed to remove it again.
  const int id = w.AddFilter([](platform::Window&, const platform::Event& e) {
    return e.type == platform::EventType::MouseDown || e.type == platform::EventType::MouseUp;
  });
  w.Send(MouseEvent(platform::EventType::MouseDown, 20, 40));
  w.Send(MouseEvent(platform::EventType::MouseUp, 20, 40));
  EXPECT_TRUE(plugin.log.empty());
  // With the filter removed, the later sends are delivered again.
  w.RemoveFilter(id);

  // Shift held in the keyboard table (as the driver sets it around a synthetic key) reaches the control.
  struct ShiftProbe : IControl {
    // The probe records whether the key it handled had shift set.
    bool sawShift = false;
    // Logical 50..100 is physical 100..200, so it does not overlap the logging control.
    ShiftProbe() : IControl(IRECT{50, 50, 100, 100}) {}
    bool HandleKeyDown(float, float, const IKeyPress& key) override {
      sawShift = key.S;
      return true;
    }
    void Paint(IGraphics&) override {}
  };
  auto* probe = static_cast<ShiftProbe*>(g.AttachControl(new ShiftProbe));
  // Puts the pointer over the probe at logical (75,75) before the key is sent.
  platform::Event move = MouseEvent(platform::EventType::MouseMove, 150, 150);
  // Clears the held button that MouseEvent sets on moves, so this is a plain hover and not a drag
  // of the logging control.
  move.mods.leftButton = false;
  w.Send(move);
  platform::KeyboardState& keys = platform::KeyboardState::Instance();
  // The keyboard table is a process-wide singleton, so it is saved here and restored after the key
  // to keep shift from leaking into other tests.
  const platform::KeyboardState::Table saved = keys.Get();
  keys.SetDown(vk::kShift, true);
  platform::Event key;
  key.type = platform::EventType::KeyDown;
  // The key event carries no modifier of its own; shift can only come from the table.
  key.vk = 'A';
  // Send returns true because the probe's HandleKeyDown reports the key as handled.
  EXPECT_TRUE(w.Send(key));
  keys.Set(saved);
  EXPECT_TRUE(probe->sawShift);

  // The second press of a double click, as the sender knows it.
  w.Send(MouseEvent(platform::EventType::MouseDown, 20, 40, 2));
  // The log was cleared before the filtered presses, which logged nothing. Only the double click
  // appears, at logical (10,20).
  EXPECT_EQ(plugin.log, (std::vector<std::string>{"dbl 10,20"}));
}

// After ResizeEditor, the host callback gets the new logical size, the window and its frame follow
// by the next frame, and the enlarged canvas is repainted.
TEST(EditorWindow, ResizeAsksTheWindowToFollowAndRepaintsEverything) {
  platform::HeadlessSystem sys;
  IGraphics g(nullptr, 460, 652);
  auto* panel = static_cast<
      PaintControl*>(g.AttachControl(new PaintControl(IRECT{0, 0, 460, 652}, [](IGraphics& gr) {
    gr.FillRect(COLOR_WHITE, IRECT{0, 0, static_cast<float>(gr.Width()), static_cast<float>(gr.Height())});
  })));
  std::vector<int> hostSizes;
  EditorWindow::Options options;
  // The callback stands in for the host being asked to resize; it keeps the last size asked for.
  options.onResize = [&](int w, int h) { hostSizes = {w, h}; };
  auto editor = EditorWindow::Open(g, sys, options);
  editor->Show();
  sys.Loop().AdvanceBy(17ms);
  // Growing from 460 to 869 wide with the same height.
  g.ResizeEditor(869, 652);
  EXPECT_EQ(hostSizes, (std::vector<int>{869, 652}));
  // The panel is widened by hand so that its paint covers the newly added area.
  panel->SetTargetAndDrawRECTs(IRECT{0, 0, 869, 652});
  sys.Loop().AdvanceBy(17ms);
  auto& window = static_cast<platform::HeadlessWindow&>(editor->GetWindow());
  EXPECT_EQ(window.Width(), 869);
  EXPECT_EQ(window.FrameWidth(), 869);
  // x = 800 lies only in the added area beyond the old width of 460, so opaque white (0xFFFFFFFF)
  // there proves the enlarged canvas was repainted.
  EXPECT_EQ(window.PixelAt(800, 600), 0xFFFFFFFFu);
}

// An owner that sizes the window (a host's frame makes room first): the window keeps its size until fitted.
TEST(EditorWindow, AWindowItsOwnerSizesFollowsOnlyWhenFitted) {
  platform::HeadlessSystem sys;
  IGraphics g(nullptr, 869, 652);
  std::vector<int> hostSizes;
  EditorWindow::Options options;
  options.onResize = [&](int w, int h) { hostSizes = {w, h}; };
  options.ownerSizesWindow = true;
  auto editor = EditorWindow::Open(g, sys, options);
  editor->Show();
  // The host is told the new size at once, but the window keeps its 869 width because its owner
  // sizes it.
  g.ResizeEditor(460, 652);
  EXPECT_EQ(hostSizes, (std::vector<int>{460, 652}));
  EXPECT_EQ(editor->GetWindow().Width(), 869);
  // Only this call brings the window to the editor's current 460×652.
  editor->FitWindowToEditor();
  EXPECT_EQ(editor->GetWindow().Width(), 460);
  EXPECT_EQ(editor->GetWindow().Height(), 652);
}

} // namespace
} // namespace gfxtest

namespace gfxtest {
namespace {

// Fixture holding an editor window that is opened but never shown, plus the arguments the chooser
// was built with.
struct FilePrompts : ::testing::Test {
  platform::HeadlessSystem sys;
  IGraphics g{nullptr, 100, 100};
  std::unique_ptr<EditorWindow> editor = EditorWindow::Open(g, sys, {});
  std::vector<std::string> chooserArgs;

  // Replaces the chooser program. It records the zenity arguments the request would have produced,
  // then runs `command` instead. `command` is captured by value so that it outlives this call.
  void UseChooser(std::vector<std::string> command) {
    g.SetFileChooser([this, command](const platform::FilePromptRequest& r) {
      chooserArgs = platform::ZenityCommand(r);
      return command;
    });
  }

  // A prompt counts as open while any dialog-kind window is in the top-level registry.
  static bool PromptOpen() {
    for (platform::TopLevel* w : platform::WindowRegistry::Instance().List()) {
      if (w->Kind() == platform::WindowKind::Dialog) {
        return true;
      }
    }
    return false;
  }

  // Asks for a file and serves the loop until the answer came; nullopt when none came.
  std::optional<std::string> Prompt(EFileAction action, const std::string& folder, const std::string& name) {
    std::optional<std::string> answer;
    // The answer callback writes into `answer`, which Prompt's wait loop reads.
    g.PromptForFile(action, folder, name, "trpreset", [&answer](const std::string& path) { answer = path; });
    (void)sys.Loop().RunModal([&] { return answer.has_value() && !PromptOpen(); });
    return answer;
  }
};

TEST_F(FilePrompts, ReturnsTheChoosersAnswerWithoutItsTrailingNewlineAndBuildsItsArguments) {
  // printf stands in for the chooser, writing a path with a trailing newline to its output as a
  // real chooser would.
  UseChooser({"printf", "/tmp/presets/My Sound.trpreset\n"});
  EXPECT_EQ(Prompt(EFileAction::Save, "/tmp/presets", "Init.trpreset"), "/tmp/presets/My Sound.trpreset");
  // The headless window is its own top-level window: the chooser stays above it.
  EXPECT_EQ(chooserArgs,
            (std::vector<std::string>{"zenity", "--file-selection", "--save", "--confirm-overwrite",
                                      "--filename=/tmp/presets/Init.trpreset", "--file-filter=*.trpreset",
                                      "--attach=" + std::to_string(editor->GetWindow().NativeHandle())}));
  // A file name may hold a newline: only the one the chooser ends its answer with goes.
  for (const std::string name : {"My\nBass.trpreset", "Bass.trpreset\n"}) {
    // "%s\n" appends exactly one newline. For "Bass.trpreset\n" the output ends with two newlines,
    // and the path must keep the first.
    UseChooser({"printf", "%s\n", "/tmp/presets/" + name});
    EXPECT_EQ(Prompt(EFileAction::Save, "/tmp/presets", "Init.trpreset"), "/tmp/presets/" + name);
  }
  // The non-zero exit is answered with an empty path, not with no answer.
  UseChooser({"false"}); // the chooser's cancel button: a non-zero exit
  EXPECT_EQ(Prompt(EFileAction::Open, "/tmp", ""), "");
  // A program that cannot start is also answered with an empty path when the caller gives no
  // handler for a missing chooser.
  UseChooser({"tarragon-no-such-chooser"});
  EXPECT_EQ(Prompt(EFileAction::Open, "/tmp", ""), "");
}

// The chooser's and the message windows' titles say what they are for, and a chooser that cannot start
// is told to the caller by name instead of looking like a cancelled one.
TEST_F(FilePrompts, PromptWindowsAreTitledByTheirPurposeAndAMissingChooserIsNamed) {
  platform::FilePromptRequest load;
  load.title = "Load preset";
  load.folder = "/p";
  load.extension = "trpreset";
  platform::FilePromptRequest save = load;
  save.title = "Save preset";
  save.mode = platform::FilePromptRequest::Mode::Save;
  save.defaultName = "A.trpreset";
  // In Open mode there are no --save or --confirm-overwrite arguments. With no default name,
  // --filename is the folder with a trailing slash.
  EXPECT_EQ(platform::ZenityCommand(load),
            (std::vector<std::string>{"zenity", "--file-selection", "--title=Load preset", "--filename=/p/",
                                      "--file-filter=*.trpreset"}));
  EXPECT_EQ(platform::ZenityCommand(save),
            (std::vector<std::string>{"zenity", "--file-selection", "--title=Save preset", "--save",
                                      "--confirm-overwrite", "--filename=/p/A.trpreset",
                                      "--file-filter=*.trpreset"}));
  platform::MessageRequest question;
  question.kind = platform::MessageRequest::Kind::Question;
  question.title = "Save preset";
  question.text = "Replace it?";
  // --no-markup makes zenity show the text literally instead of reading it as markup.
  EXPECT_EQ(platform::ZenityMessageCommand(question),
            (std::vector<std::string>{"zenity", "--question", "--no-markup", "--title=Save preset",
                                      "--text=Replace it?"}));

  // The open prompt carries its title where the window manager and the automation driver see it.
  std::vector<std::string> seenTitles;
  std::vector<std::string> missing;
  int answers = 0;
  // The dialog is looked for right after PromptForFile, so it must be in the registry at once.
  // Every visible one is cancelled and its title kept, then the loop runs until none is left.
  const auto ask = [&](const std::string& title) {
    g.PromptForFile(
        EFileAction::Open, "/tmp", "", "trpreset", [&answers](const std::string&) { ++answers; }, title,
        [&missing](const std::string& program, int) { missing.push_back(program); });
    for (platform::TopLevel* w : platform::WindowRegistry::Instance().List()) {
      if (w->Kind() == platform::WindowKind::Dialog && w->IsVisible()) {
        seenTitles.push_back(w->Title());
        w->Cancel();
      }
    }
    (void)sys.Loop().RunModal([&] { return !PromptOpen(); });
  };
  // sleep 30 keeps the chooser running, so only Cancel can end it.
  UseChooser({"sleep", "30"});
  ask("Load preset");
  ask("");
  // An empty title falls back to the action's name, "Open".
  EXPECT_EQ(seenTitles, (std::vector<std::string>{"Load preset", "Open"}));
  // Each cancel reaches the answer callback once.
  EXPECT_EQ(answers, 2);
  EXPECT_TRUE(missing.empty());

  // The missing program is reported through the loop, so the wait on `missing` is what lets the
  // report arrive.
  UseChooser({"tarragon-no-such-chooser", "--file-selection"});
  ask("Load preset");
  (void)sys.Loop().RunModal([&] { return !missing.empty(); });
  EXPECT_EQ(missing, std::vector<std::string>{"tarragon-no-such-chooser"});
  EXPECT_EQ(answers, 2) << "the missing chooser is not also reported as cancelled";
}

// Checks that PromptForFile returns before the chooser ends, and that a dialog owned by the editor
// window can be found and cancelled from a loop timer.
TEST_F(FilePrompts, ThePromptReturnsAtOnceAndTheDriverCanCancelIt) {
  UseChooser({"sleep", "30"});
  std::optional<std::string> answer;
  g.PromptForFile(EFileAction::Open, "/tmp", "", "trpreset",
                  [&answer](const std::string& path) { answer = path; });
  EXPECT_FALSE(answer) << "the caller is not held while the chooser is open";
  ASSERT_TRUE(PromptOpen());
  int ticks = 0;
  bool sawDialog = false;
  // The timer cancels only from its third tick, so the loop is seen to keep running while the
  // prompt is open. It cancels only dialogs owned by this editor's window.
  sys.Loop().AddTimer(std::chrono::milliseconds(16), [&] {
    if (++ticks < 3) {
      return;
    }
    for (platform::TopLevel* w : platform::WindowRegistry::Instance().List()) {
      if (w->Kind() == platform::WindowKind::Dialog && w->IsVisible() &&
          platform::WindowRegistry::IsOwnedBy(w, &editor->GetWindow())) {
        sawDialog = true;
        w->Cancel();
      }
    }
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(sys.Loop().RunModal([&] { return answer.has_value(); }));
  // Ending well under the chooser's 30 s sleep shows that the cancel, not the program's own exit,
  // ended the prompt.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(answer, "") << "a cancelled chooser answers with no path";
  EXPECT_TRUE(sawDialog);
  EXPECT_GE(ticks, 3);
  EXPECT_FALSE(PromptOpen());
}

// Checks that destroying the editor while a chooser runs stops the chooser and never calls the
// answer callback.
TEST_F(FilePrompts, AnEditorWindowClosedWhileTheChooserIsOpenHearsNothing) {
  UseChooser({"sleep", "30"});
  bool answered = false;
  g.PromptForFile(EFileAction::Save, "/tmp", "A.trpreset", "trpreset",
                  [&answered](const std::string&) { answered = true; });
  int pid = 0;
  // The chooser's process id comes from the loop once it runs.
  EXPECT_TRUE(sys.Loop().RunModal([&pid] {
    for (platform::TopLevel* w : platform::WindowRegistry::Instance().List()) {
      if (auto* prompt = dynamic_cast<platform::ModalProcess*>(w)) {
        pid = prompt->ProcessId();
      }
    }
    return pid > 0;
  }));
  ASSERT_GT(pid, 0);
  // Destroying the editor must end the prompt without answering it.
  editor.reset();
  EXPECT_FALSE(answered);
  EXPECT_FALSE(PromptOpen());
  // kill with signal 0 only checks that the process exists. The poll gives the chooser up to 500 ×
  // 10 ms = 5 s to go.
  for (int look = 0; look < 500 && kill(pid, 0) == 0; ++look) {
    usleep(10'000);
  }
  EXPECT_EQ(kill(pid, 0), -1) << "the chooser ends";
  // Loop work that runs after the window is gone still must not deliver an answer.
  sys.Loop().AdvanceBy(std::chrono::milliseconds(100));
  EXPECT_FALSE(answered);
}

} // namespace
} // namespace gfxtest
