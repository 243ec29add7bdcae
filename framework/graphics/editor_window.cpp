#include "framework/graphics/editor_window.h"

#include "framework/graphics/cairo_draw_context.h"
#include "framework/platform/keyboard.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace iplug::igraphics {

std::unique_ptr<EditorWindow> EditorWindow::Open(IGraphics& graphics, platform::WindowSystem& system,
                                                 Options options) {
  std::unique_ptr<EditorWindow> editor(new EditorWindow(graphics, system, std::move(options)));
  if (!editor->mWindow || !editor->mWindow->Realize()) {
    return nullptr;
  }
  return editor;
}

EditorWindow::EditorWindow(IGraphics& graphics, platform::WindowSystem& system, Options options)
    : mGraphics(graphics), mSystem(system), mOptions(std::move(options)) {
  mGraphics.SetScreenScale(system.ScreenScale());
  platform::RunLoop& loop = system.Loop();
  mGraphics.SetClock([&loop] { return loop.Now(); });
  const float s = PixelsPerLogical();
  platform::WindowOptions wo;
  wo.width = static_cast<int>(std::ceil(static_cast<float>(mGraphics.Width()) * s));
  wo.height = static_cast<int>(std::ceil(static_cast<float>(mGraphics.Height()) * s));
  wo.parent = mOptions.parent;
  wo.kind = mOptions.kind;
  wo.title = mOptions.title;
  wo.owner = mOptions.owner;
  mWindow = system.CreateWindow(wo);
  if (!mWindow) {
    return;
  }
  mWindow->SetHandler([this](const platform::Event& e) { return HandleEvent(e); });
  mGraphics.SetWindow(mWindow.get());
  mGraphics.SetResizeListener([this](int w, int h) {
    if (!mOptions.ownerSizesWindow) {
      mWindow->SetSize(w, h);
    }
    mNeedsPresent = true;
    if (mOptions.onResize) {
      mOptions.onResize(w, h);
    }
  });
  const int fps = mGraphics.FPS() > 0 ? mGraphics.FPS() : 60;
  mFrameInterval = std::chrono::milliseconds(1000 / fps);
  mGraphics.SetFrameRequest([this] { RequestFrame(); });
  RequestFrame();
}

EditorWindow::~EditorWindow() {
  if (mHoldsKeyboard) {
    mWindow->HoldKeyboardFocus(false);
  }
  StopFrames();
  mGraphics.SetFrameRequest(nullptr);
  mGraphics.SetResizeListener(nullptr);
  if (mGraphics.GetWindow() == mWindow.get()) {
    mGraphics.SetWindow(nullptr);
  }
  mGraphics.SetClock(nullptr);
}

void EditorWindow::Show() {
  mWindow->Show();
  mNeedsPresent = true;
  RequestFrame();
}

void EditorWindow::Hide() {
  mWindow->Hide();
}

void EditorWindow::FitWindowToEditor() {
  const float s = PixelsPerLogical();
  mWindow->SetSize(static_cast<int>(std::ceil(static_cast<float>(mGraphics.Width()) * s)),
                   static_cast<int>(std::ceil(static_cast<float>(mGraphics.Height()) * s)));
  mNeedsPresent = true;
  RequestFrame();
}

float EditorWindow::PixelsPerLogical() const {
  return mGraphics.GetDrawScale() * mGraphics.GetScreenScale();
}

void EditorWindow::RequestFrame() {
  // Nothing of a window that cannot be seen is painted: the changes wait, and the window's Expose when it
  // can be seen again (or Show) asks for the frame that shows them.
  if (mFrameTimer != 0 || !mWindow->CanBeSeen()) {
    return;
  }
  StopFrames();
  mFrameTimer = mSystem.Loop().AddTimer(mFrameInterval, [this] { OnFrameTimer(); });
}

void EditorWindow::StopFrames() {
  platform::RunLoop& loop = mSystem.Loop();
  if (mFrameTimer != 0) {
    loop.RemoveTimer(mFrameTimer);
    mFrameTimer = 0;
  }
  if (mDeadlineTimer != 0) {
    loop.RemoveTimer(mDeadlineTimer);
    mDeadlineTimer = 0;
  }
}

void EditorWindow::FollowKeyboardWant() {
  const bool wanted = mGraphics.WantsKeyboard() && mWindow->IsVisible();
  if (wanted != mHoldsKeyboard) {
    mHoldsKeyboard = wanted;
    mWindow->HoldKeyboardFocus(wanted);
  }
}

bool EditorWindow::CloseOverlaysIfKeyboardLeft() {
  // Decided here, at the next key, rather than when the focus moves: a click inside the editor may make a
  // window manager move the focus to the host's window first, and the click then takes it back.
  if (!mHoldsKeyboard || mWindow->HasKeyboardFocus()) {
    return false;
  }
  mGraphics.DismissKeyboardOverlays();
  FollowKeyboardWant();
  return true;
}

void EditorWindow::OnFrameTimer() {
  // Here rather than after each event: a handler may close the editor (and this) before it returns, and
  // every event that opens or closes a menu or field asks for a frame.
  FollowKeyboardWant();
  const int presented = mPresented;
  Frame();
  if (mPresented != presented) {
    RequestFrame(); // something moved: it may move again next frame
    return;
  }
  // Nothing to paint: sleep until asked, or until a control's own deadline.
  StopFrames();
  if (!mWindow->CanBeSeen()) {
    return; // Show, or the Expose when it can be seen again, asks for a frame
  }
  platform::RunLoop& loop = mSystem.Loop();
  const platform::TimePoint deadline = mGraphics.NextRedrawDeadline();
  if (deadline == platform::TimePoint::max()) {
    return;
  }
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - loop.Now());
  mDeadlineTimer = loop.AddTimer(std::max(wait, std::chrono::milliseconds(1)), [this] {
    StopFrames(); // one-shot
    OnFrameTimer();
  });
}

void EditorWindow::Frame() {
  if (!mWindow->CanBeSeen()) {
    return; // nothing to show; the dirty state waits for the next frame that can be seen
  }
  const IRECT dirty = mGraphics.RunFrame(mSystem.Loop().Now());
  if (dirty.Empty() && !mNeedsPresent) {
    return;
  }
  CairoDrawContext& canvas = mGraphics.Canvas();
  if (mNeedsPresent) {
    mWindow->Present(canvas.Pixels(), canvas.PixelWidth(), canvas.PixelHeight(), canvas.Stride());
  } else {
    // Only what was repainted, each area apart.
    const unsigned char* pixels = canvas.Pixels();
    for (const platform::PixelRect& area : mGraphics.RepaintedAreas()) {
      mWindow->Present(pixels, canvas.PixelWidth(), canvas.PixelHeight(), canvas.Stride(), area);
    }
  }
  mNeedsPresent = false;
  ++mPresented;
}

bool EditorWindow::HandleEvent(const platform::Event& e) {
  RequestFrame();
  if (e.type == platform::EventType::MouseDown && mHoldsKeyboard) {
    // A window manager moves the focus to the window clicked in, before the press reaches us: the open
    // field or menu keeps it.
    mWindow->HoldKeyboardFocus(true);
  }
  const float s = PixelsPerLogical();
  const float x = e.x / s;
  const float y = e.y / s;
  // Modifiers come from the event or from the layer's keyboard table, which a synthetic key may have set.
  const platform::KeyboardState& keys = platform::KeyboardState::Instance();
  const bool shift = e.mods.shift || keys.IsDown(vk::kShift);
  const bool ctrl = e.mods.ctrl || keys.IsDown(vk::kControl);
  const bool alt = e.mods.alt || keys.IsDown(vk::kMenu);
  IMouseMod mod;
  mod.S = shift;
  mod.C = ctrl;
  mod.A = alt;
  mod.touchId = e.touchId;
  switch (e.type) {
  case platform::EventType::MouseDown:
  case platform::EventType::MouseUp:
    mod.L = e.button == platform::MouseButton::Left;
    mod.R = e.button == platform::MouseButton::Right;
    if (!mod.L && !mod.R) {
      return false;
    }
    mGraphics.InjectMouse(e.type == platform::EventType::MouseDown ? EMouseAction::Down : EMouseAction::Up, x,
                          y, mod, e.clicks);
    return true;
  case platform::EventType::MouseMove:
    mod.L = e.mods.leftButton;
    mod.R = e.mods.rightButton;
    mGraphics.InjectMouse(mod.L || mod.R ? EMouseAction::Drag : EMouseAction::Move, x, y, mod);
    return true;
  case platform::EventType::Wheel:
    mGraphics.InjectWheel(x, y, mod, e.wheelDy);
    return true;
  case platform::EventType::KeyDown:
    return mGraphics.InjectKey(IKeyPress(e.utf8.c_str(), e.vk, shift, ctrl, alt)) ||
           (mOptions.onUnusedKey && mOptions.onUnusedKey(e.vk));
  case platform::EventType::Char:
    return mGraphics.InjectChar(e.utf8);
  case platform::EventType::TouchCancel:
    mGraphics.InjectTouchCancel(x, y, mod);
    return true;
  case platform::EventType::MouseLeave:
    mGraphics.InjectMouseLeave();
    return true;
  case platform::EventType::FocusLost:
    mGraphics.DismissKeyboardOverlays();
    return true;
  case platform::EventType::Expose:
    mNeedsPresent = true;
    return true;
  case platform::EventType::Close:
    if (mOptions.onClose) {
      mOptions.onClose();
    }
    return true;
  default:
    return false;
  }
}

} // namespace iplug::igraphics
