// The preset bar's prompts as a user meets them: the editor waits while a chooser or a message is open,
// an editor closed meanwhile is left alone, a name typed without the extension still lands in the menu,
// and a save that fails says so.
#include "preset_bar_fixture.h"

#include "editor/editor_ids.h"
#include "framework/graphics/recording_draw_context.h"
#include "plugin/state_chunk.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace presetbartest;
using namespace std::chrono_literals;

class PresetPrompts : public PresetBarTest {
protected:
  std::string Signal(const char* name) const { return presetsHome.Path(name); }

  // A chooser that writes its process id to "pid", waits (about 5 s at most) for "release", then answers.
  void UseWaitingChooser(const std::string& answer) {
    UseChooser(
        {"sh", "-c",
         "echo $$ > \"$0.new\"; mv \"$0.new\" \"$0\"; i=0; "
         "while [ ! -e \"$1\" ] && [ $i -lt 500 ]; do sleep 0.01; i=$((i+1)); done; printf '%s\\n' \"$2\"",
         Signal("pid"), Signal("release"), answer});
  }
  void ReleaseChooser() const { std::ofstream(Signal("release")) << "go"; }
  int ChooserPid() const {
    int pid = 0;
    std::ifstream(Signal("pid")) >> pid;
    return pid;
  }

  // Runs `whileOpen` once from the loop's timers while the chooser is open.
  void WhileChooserOpen(std::function<void()> whileOpen) {
    windows.Loop().AddTimer(16ms, [this, whileOpen, done = false]() mutable {
      if (!done && std::filesystem::exists(Signal("pid"))) {
        done = true;
        whileOpen();
      }
    });
  }

  // Real input as the window delivers it (the headless window's pixels are the editor's).
  void Send(platform::EventType type, float x, float y, bool leftHeld = false, int vk = 0) {
    platform::Event e;
    e.type = type;
    e.x = x;
    e.y = y;
    e.button = platform::MouseButton::Left;
    e.mods.leftButton = leftHeld;
    e.vk = vk;
    e.wheelDy = 1.f;
    window->GetWindow().Send(e);
  }

  iplug::IControl& CutoffKnob() {
    for (int i = 0; i < G().NControls(); ++i) {
      if (G().GetControl(i)->GetParamIdx() == fe::kParamCutoff) {
        return *G().GetControl(i);
      }
    }
    throw std::logic_error("no CUTOFF knob");
  }

  std::string Bytes(const std::string& name) const { return presetsHome.Read(PresetSubfolder() + name); }
  static std::string PresetSubfolder() { return "Marble Works/Tilted Rake/Presets/"; }
  void PutFile(const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(PresetFolder());
    presetsHome.Write(PresetSubfolder() + name, bytes);
  }
};

TEST_F(PresetPrompts, TheEditorTakesNoInputWhileTheChooserIsOpenAndTheAnswerReachesTheBar) {
  Open();
  ASSERT_EQ(G().Width(), 869);
  // The plug-in's idle work on the loop's timer, as the standalone program runs it: a layout switch
  // asked for by COMPACT happens here.
  OpenWindow();
  windows.Loop().AddTimer(20ms, [this] { plugin.OnIdleTick(); });
  const std::string target = PresetFolder() + "/Pad.trpreset";
  UseWaitingChooser(target);
  const double cutoff = plugin.GetParam(fe::kParamCutoff)->Value();
  const std::string shownBefore = Bar().PresetDisplayName();
  WhileChooserOpen([&] {
    using platform::EventType;
    // COMPACT, which would rebuild the editor (and the bar waiting for the answer) ...
    Send(EventType::MouseMove, 654, 27);
    Send(EventType::MouseDown, 654, 27);
    Send(EventType::MouseUp, 654, 27);
    // ... a drag and a wheel turn on the CUTOFF knob, and an arrow key over the bar.
    const iplug::IRECT knob = CutoffKnob().GetRECT();
    Send(EventType::MouseMove, knob.MW(), knob.MH());
    Send(EventType::MouseDown, knob.MW(), knob.MH());
    Send(EventType::MouseMove, knob.MW(), knob.MH() - 40, true);
    Send(EventType::MouseUp, knob.MW(), knob.MH() - 40);
    Send(EventType::Wheel, knob.MW(), knob.MH());
    Send(EventType::MouseMove, Bar().GetRECT().MW(), Bar().GetRECT().MH());
    Send(EventType::KeyDown, Bar().GetRECT().MW(), Bar().GetRECT().MH(), false, iplug::vk::kRight);
    ReleaseChooser();
  });
  plugin.gestureLog = {};
  ChooseFromMenu("Save preset...");
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(G().Width(), 869) << "the layout stayed while the chooser was open";
  EXPECT_EQ(plugin.GetParam(fe::kParamCutoff)->Value(), cutoff);
  EXPECT_TRUE(host.edits.empty());
  EXPECT_EQ(plugin.gestureLog.begins, 0);
  EXPECT_NE(shownBefore, "Pad");
  EXPECT_EQ(Bar().PresetDisplayName(), "Pad") << "the bar that asked took the answer";
  EXPECT_TRUE(std::filesystem::exists(target));

  // Input reaches the editor again: COMPACT now switches the layout.
  Send(platform::EventType::MouseDown, 654, 27);
  Send(platform::EventType::MouseUp, 654, 27);
  windows.Loop().AdvanceBy(50ms);
  EXPECT_EQ(G().Width(), static_cast<int>(kPlateWidth));
}

TEST_F(PresetPrompts, ClosingTheEditorWindowWhileTheChooserIsOpenEndsItAndTouchesNothing) {
  Open();
  const std::string target = PresetFolder() + "/Pad.trpreset";
  UseWaitingChooser(target);
  int pid = 0;
  WhileChooserOpen([&] {
    pid = ChooserPid();
    window.reset(); // the host closes the editor's window
  });
  ChooseFromMenu("Save preset...");
  ASSERT_GT(pid, 0);
  // It is ended beside the loop, at once.
  for (int look = 0; look < 500 && kill(pid, 0) == 0; ++look) {
    usleep(10'000);
  }
  EXPECT_EQ(kill(pid, 0), -1) << "the chooser process is gone";
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_FALSE(Bar().IsUserPresetActive());
  ReleaseChooser();
}

// A name typed without ".trpreset" gets it, so the menu lists the file; only an existing file of the
// name saved is asked about (the chooser itself asked about the name as typed).
TEST_F(PresetPrompts, ANameTypedWithoutTheExtensionGetsItAndReplacingAFileIsAskedFirst) {
  Open();
  const struct {
    const char* label;
    const char* typed;
    const char* existing; // a file already in the folder, or null
    bool answerYes;
    const char* written; // the file the save writes, or null
    bool asked;
  } cases[] = {
      {"a new name", "Bass", nullptr, true, "Bass.trpreset", false},
      {"a name taken, replaced", "Bass", "Bass.trpreset", true, "Bass.trpreset", true},
      {"a name taken, kept", "Bass", "Bass.trpreset", false, nullptr, true},
      {"the full name, which the chooser asked about", "Bass.trpreset", "Bass.trpreset", false,
       "Bass.trpreset", false},
      {"an extension in other letters", "Bass.TRPRESET", nullptr, true, "Bass.TRPRESET.trpreset", false},
      {"a name that is only the extension", ".trpreset", nullptr, true, ".trpreset.trpreset", false},
  };
  const std::string old(340, 'x');
  for (const auto& c : cases) {
    std::filesystem::remove_all(PresetFolder());
    if (c.existing != nullptr) {
      PutFile(c.existing, old);
    }
    prompts.clear();
    messages.clear();
    AnswerFilePrompts(PresetFolder() + "/" + c.typed);
    AnswerMessages(c.answerYes);
    ChooseFromMenu("Save preset...");
    ASSERT_EQ(prompts.size(), 1u) << c.label;
    ASSERT_EQ(messages.size(), c.asked ? 1u : 0u) << c.label;
    if (c.asked) {
      EXPECT_EQ(messages[0].kind, platform::MessageRequest::Kind::Question) << c.label;
      EXPECT_EQ(messages[0].title, "Save preset") << c.label;
      EXPECT_NE(messages[0].text.find(PresetFolder() + "/" + c.existing), std::string::npos)
          << c.label << ": " << messages[0].text;
    }
    if (c.written != nullptr) {
      EXPECT_EQ(Bytes(c.written).size(), 340u) << c.label;
      EXPECT_NE(Bytes(c.written), old) << c.label;
      EXPECT_EQ(Bar().ActiveUserPresetName(), PresetNameOfPath(c.written)) << c.label;
      Bar().ScanUserPresets();
      EXPECT_EQ(Bar().UserPresetPaths(), std::vector<std::string>{PresetFolder() + "/" + c.written})
          << c.label;
    } else {
      EXPECT_EQ(Bytes(c.existing), old) << c.label;
    }
    EXPECT_FALSE(presetsHome.Exists(PresetSubfolder() + c.typed) && std::string(c.typed) != c.written &&
                 c.existing == nullptr)
        << c.label << ": nothing is written under the name as typed";
  }
}

// Without a chooser program the entries are not dead: the bar says for a while, in its own place, which
// program is missing, and so does standard error. The choosers that do start are titled by their entry.
TEST_F(PresetPrompts, WithoutAChooserProgramTheBarSaysWhichIsMissingForAWhile) {
  Open();
  iplug::RecordingDrawContext recorder(&G().Fonts());
  const auto drawnText = [&] {
    recorder.Clear();
    G().SetDrawContext(&recorder);
    Bar().Paint(G());
    G().SetDrawContext(nullptr);
    const std::vector<iplug::DrawCall> texts = recorder.CallsNamed("DrawText");
    return texts.size() == 1 ? texts[0].text : std::string("(not one text)");
  };
  const struct {
    const char* entry;
    const char* title;
  } entries[] = {{"Save preset...", "Save preset"}, {"Load preset...", "Load preset"}};
  for (const auto& e : entries) {
    prompts.clear();
    UseChooser({"trchooser0"});
    const std::string name = Bar().PresetDisplayName();
    testing::internal::CaptureStderr();
    ChooseFromMenu(e.entry);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Tarragon: no file chooser could be started: trchooser0 is missing.\n")
        << e.entry;
    ASSERT_EQ(prompts.size(), 1u) << e.entry;
    EXPECT_EQ(prompts[0].title, e.title);
    EXPECT_EQ(drawnText(), "No file chooser: trchooser0 is missing") << e.entry;
    EXPECT_EQ(Bar().RedrawDeadline(), now + PresetBar::kNoticeDuration) << e.entry;

    now += PresetBar::kNoticeDuration - 1ms;
    (void)Bar().NeedsRedraw();
    EXPECT_EQ(drawnText(), "No file chooser: trchooser0 is missing") << e.entry;
    now += 1ms;
    EXPECT_TRUE(Bar().NeedsRedraw()) << e.entry << ": the note's end repaints the bar";
    EXPECT_EQ(drawnText(), name) << e.entry;
    EXPECT_EQ(Bar().RedrawDeadline(), std::chrono::steady_clock::time_point::max()) << e.entry;
  }

  // A chooser that starts and is cancelled says nothing.
  AnswerFilePrompts("");
  testing::internal::CaptureStderr();
  ChooseFromMenu("Load preset...");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(drawnText(), Bar().PresetDisplayName());
}

// A chooser that is there but cannot start is not called missing: the bar and standard error say what
// failed, in the system's words.
TEST_F(PresetPrompts, AChooserThatIsThereButCannotStartSaysWhatFailed) {
  Open();
  std::ofstream(presetsHome.Path("trchooser1")) << "neither a script nor a binary\n";
  std::filesystem::permissions(presetsHome.Path("trchooser1"), std::filesystem::perms::owner_all);
  const std::string path = std::getenv("PATH");
  setenv("PATH", (presetsHome.Root() + ":" + path).c_str(), 1);
  UseChooser({"trchooser1"});
  testing::internal::CaptureStderr();
  ChooseFromMenu("Load preset...");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Tarragon: no file chooser could be started: trchooser1: " + std::string(std::strerror(ENOEXEC)) +
                ".\n");
  iplug::RecordingDrawContext recorder(&G().Fonts());
  G().SetDrawContext(&recorder);
  Bar().Paint(G());
  G().SetDrawContext(nullptr);
  const std::vector<iplug::DrawCall> texts = recorder.CallsNamed("DrawText");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "No file chooser: trchooser1: " + std::string(std::strerror(ENOEXEC)));
  setenv("PATH", path.c_str(), 1);
}

// A save that does not happen says so, naming the file and the reason; a file already there stays.
TEST_F(PresetPrompts, AFailedSaveSaysWhyAndLeavesTheFormerFile) {
  Open();
  const std::string old(340, 'x');
  const std::string target = PresetFolder() + "/Bass.trpreset";
  const struct {
    const char* label;
    std::function<void()> arrange;
    std::function<void()> restore;
    std::string reason;
  } cases[] = {
      {"the temporary file cannot be made",
       [&] { std::filesystem::create_directories(target + ".writing/inside"); },
       [&] { std::filesystem::remove_all(target + ".writing"); }, std::strerror(EEXIST)},
      {"the disk takes no more bytes",
       [] {
         std::signal(SIGXFSZ, SIG_IGN);
         const rlimit small{100, RLIM_INFINITY};
         setrlimit(RLIMIT_FSIZE, &small);
       },
       [] {
         const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
         setrlimit(RLIMIT_FSIZE, &unlimited);
         std::signal(SIGXFSZ, SIG_DFL);
       },
       std::strerror(EFBIG)},
  };
  for (const auto& c : cases) {
    PutFile("Bass.trpreset", old);
    messages.clear();
    AnswerFilePrompts(target);
    AnswerMessages(true);
    c.arrange();
    ChooseFromMenu("Save preset...");
    c.restore();
    ASSERT_EQ(messages.size(), 1u) << c.label;
    EXPECT_EQ(messages[0].kind, platform::MessageRequest::Kind::Error) << c.label;
    EXPECT_EQ(messages[0].title, "Save preset") << c.label;
    EXPECT_EQ(messages[0].text, "The preset could not be saved as " + target + ": " + c.reason + ".")
        << c.label;
    EXPECT_EQ(Bytes("Bass.trpreset"), old) << c.label;
    EXPECT_FALSE(Bar().IsUserPresetActive()) << c.label;
  }

  // Loading stays silent.
  messages.clear();
  PutFile("Broken.trpreset", "not a preset");
  AnswerFilePrompts(PresetFolder() + "/Broken.trpreset");
  ChooseFromMenu("Load preset...");
  EXPECT_TRUE(messages.empty());
}

} // namespace
