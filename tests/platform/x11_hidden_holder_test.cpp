// An editor embedded in a host's window, under a real X server: a host such as Ardour closes its plug-in
// window by only hiding the top-level window that holds the editor. While that window is unmapped the
// editor's frames neither paint nor present, whatever changes; mapped again, one whole frame shows what the
// editor shows now; moved into another top-level window that is shown, the editor shows its frames there.
// Plain windows of the test's own connection stand in for the host's.
#include "framework/graphics/editor_window.h"
#include "framework/platform/x11_system.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Last: Xlib's macros clash with names above.
#include <X11/Xlib.h>

namespace {

using namespace iplug;
using namespace std::chrono_literals;

constexpr std::chrono::seconds kPatience{30};
constexpr std::uint32_t kBlue = 0x0000FF;

class Square : public IControl {
public:
  Square(const IRECT& r, IColor fill) : IControl(r), colour(fill) {}
  void Paint(IGraphics& g) override {
    ++paints;
    g.FillRect(colour, GetRECT());
  }
  IColor colour;
  int paints = 0;
};

class HiddenHolder : public ::testing::Test {
protected:
  // One connection for every test: an X server started for the tests resets when its last client leaves,
  // and refuses the next test's connections while it does.
  static void SetUpTestSuite() { look = XOpenDisplay(nullptr); }
  static void TearDownTestSuite() {
    if (look != nullptr) {
      XCloseDisplay(look);
      look = nullptr;
    }
  }

  void SetUp() override {
    system = platform::X11System::Open();
    ASSERT_TRUE(look != nullptr && system != nullptr) << "needs an X server";
    host = XCreateSimpleWindow(look, DefaultRootWindow(look), 0, 0, 200, 100, 0, 0, 0);
    const ::Window socket = XCreateSimpleWindow(look, host, 0, 0, 200, 100, 0, 0, 0);
    XMapWindow(look, socket);
    XMapWindow(look, host);
    XSync(look, False);
    changing = static_cast<Square*>(g.AttachControl(new Square({0, 0, 100, 100}, {255, 255, 0, 0})));
    g.AttachControl(new Square({100, 0, 200, 100}, {255, 0, 0, 255}));
    options.parent = socket;
    editor = EditorWindow::Open(g, *system, options);
    ASSERT_NE(editor, nullptr);
    editor->Show();
    ASSERT_TRUE(Serve([&] { return Shows(0xFF0000, kBlue); })) << "the editor's first frame";
  }
  void TearDown() override {
    editor.reset();
    system.reset();
    if (look != nullptr) {
      XDestroyWindow(look, host);
      XSync(look, False);
    }
  }

  bool Serve(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) {
        return false;
      }
      system->ProcessPending(20ms);
    }
    return true;
  }
  // The left and right halves of what the server shows in the editor's window.
  bool Shows(std::uint32_t left, std::uint32_t right) {
    int w = 0;
    int h = 0;
    const std::vector<std::uint32_t> pixels = system->CaptureWindow(editor->GetWindow(), w, h);
    return w == 200 && h == 100 && pixels[50 * 200 + 50] == left && pixels[50 * 200 + 150] == right;
  }

  static inline Display* look = nullptr;
  ::Window host = 0;
  std::unique_ptr<platform::X11System> system;
  IGraphics g{nullptr, 200, 100};
  Square* changing = nullptr;
  EditorWindow::Options options; // the editor sits in a window inside the host's top-level window
  std::unique_ptr<EditorWindow> editor;
};

TEST_F(HiddenHolder, FramesNeitherPaintNorPresentWhileTheHostsWindowIsUnmappedAndOneWholeFrameFollowsItsMap) {
  ASSERT_TRUE(Serve([&] { return !editor->FramesRunning(); })) << "idle once the first frame is shown";
  XUnmapWindow(look, host);
  XFlush(look);
  ASSERT_TRUE(Serve([&] { return !editor->GetWindow().CanBeSeen(); })) << "the editor hears of the unmap";

  const int paints = changing->paints;
  const int presented = editor->PresentedFrames();
  const IColor changes[] = {{255, 0, 255, 0}, {255, 255, 255, 0}, {255, 0, 255, 255}};
  for (const IColor& colour : changes) {
    changing->colour = colour; // what automation played to a closed editor changes
    changing->SetDirty(false);
    EXPECT_FALSE(editor->FramesRunning()) << "a frame asked for while nothing can be seen";
    editor->Frame();
  }
  EXPECT_EQ(changing->paints, paints) << "painted while hidden";
  EXPECT_EQ(editor->PresentedFrames(), presented) << "presented while hidden";

  XMapWindow(look, host);
  XFlush(look);
  // Cyan on the left, the last change; blue on the right, which no frame repainted since the first: the
  // server kept nothing of the unmapped window, so the frame is presented whole.
  EXPECT_TRUE(Serve([&] { return Shows(0x00FFFF, kBlue); })) << "the current state is shown once mapped";
  ASSERT_TRUE(Serve([&] { return !editor->FramesRunning(); })) << "idle again";
  EXPECT_EQ(editor->PresentedFrames(), presented + 1) << "one frame presented for the map";
  EXPECT_EQ(changing->paints, paints + 1);
}

// A host may move the window it embedded the editor in from one top-level window into another: the
// editor's frames follow the one that holds it now, not the one that held it when it was shown.
TEST_F(HiddenHolder, AnEditorMovedFromAHiddenTopLevelWindowIntoAShownOneShowsItsFrames) {
  XUnmapWindow(look, host);
  XFlush(look);
  ASSERT_TRUE(Serve([&] { return !editor->GetWindow().CanBeSeen(); })) << "the editor hears of the unmap";
  const ::Window socket = static_cast<::Window>(options.parent);
  const ::Window other = XCreateSimpleWindow(look, DefaultRootWindow(look), 0, 0, 200, 100, 0, 0, 0);
  XMapWindow(look, other);
  XReparentWindow(look, socket, other, 0, 0);
  XFlush(look);
  changing->colour = IColor{255, 0, 255, 0};
  changing->SetDirty(false);
  EXPECT_TRUE(Serve([&] { return Shows(0x00FF00, kBlue); })) << "the frame is shown in the other window";
  XDestroyWindow(look, other);
  XFlush(look);
}

} // namespace
