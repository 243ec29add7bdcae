// The editor's graphics object: size and scale, the control list, drawing (forwarded to a cairo or a
// recording draw context), fonts and bitmaps through the resource lookup, event dispatch with host
// gestures, value prompts, popup menus, the text entry and the per-frame redraw. It runs without a
// window (tests inject input and call RunFrame) or inside a window of the platform layer (EditorWindow).
// UI thread only.
#pragma once

#include "framework/core/ihost.h"
#include "framework/graphics/bitmap.h"
#include "framework/graphics/canvas_snapshot.h"
#include "framework/graphics/dirty_areas.h"
#include "framework/graphics/draw_context.h"
#include "framework/graphics/icontrol.h"
#include "framework/graphics/popup_menu.h"
#include "framework/graphics/resource_lookup.h"
#include "framework/graphics/value_types.h"
#include "framework/prompt/file_prompt.h"
#include "framework/prompt/message_prompt.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Window;
}

namespace iplug {
class Plugin;
} // namespace iplug

namespace iplug::igraphics {

class BitmapLibrary;
class CairoDrawContext;
class FontLibrary;
class PopupMenuView;
class TextEntry;

enum class EMouseAction { Down, Drag, Up, Move };
enum class EFileAction { Open, Save };
enum class EMsgBoxType { OK, YesNo };
enum class EMsgBoxResult { OK, Yes, No, Cancelled };

// What the automation port reads about the text-entry field.
struct TextEntryStatus {
  bool open = false;
  IRECT rect;
  std::u16string text;
  std::string selection; // the selected part of the text, UTF-8
  std::string note;      // what the field says instead of its text (why it could not be read), or empty
};

class IGraphics : public IEditorView {
public:
  using TimePoint = std::chrono::steady_clock::time_point;
  using Clock = std::function<TimePoint()>;

  // `delegate` (the plug-in) may be null. Sizes in logical pixels.
  IGraphics(Plugin* delegate, int width, int height, int fps = 60, float scale = 1.f);
  ~IGraphics() override;
  IGraphics(const IGraphics&) = delete;
  IGraphics& operator=(const IGraphics&) = delete;

  // --- size and scale ---------------------------------------------------------------------------------
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  int FPS() const { return mFPS; }
  float GetDrawScale() const { return mDrawScale; }
  // Physical pixels per logical pixel of the screen the editor is on.
  float GetScreenScale() const override { return mScreenScale; }
  void SetScreenScale(float scale);
  // Changes the logical size and draw scale; the window (or the host) is asked to follow.
  void Resize(int width, int height, float drawScale = 1.f);
  // IEditorView: the plug-in resizes the editor at the current draw scale.
  void ResizeEditor(int width, int height) override { Resize(width, height, mDrawScale); }
  // Called with the new physical size whenever Resize changes it (the window glue listens).
  void SetResizeListener(std::function<void(int, int)> listener) { mResizeListener = std::move(listener); }

  // --- the plug-in and the clock ----------------------------------------------------------------------
  Plugin* GetDelegate() const { return mDelegate; }
  TimePoint Now() const { return mClock ? mClock() : std::chrono::steady_clock::now(); }
  void SetClock(Clock clock) { mClock = std::move(clock); }
  // The window glue sleeps while nothing is dirty or animating: whatever may make a control dirty asks
  // it for a frame here (marking dirty, values from the plug-in, input).
  void SetFrameRequest(std::function<void()> request) { mFrameRequest = std::move(request); }
  void RequestFrame() const {
    if (mFrameRequest) {
      mFrameRequest();
    }
  }
  // The earliest time a control will change without being marked dirty (IControl::RedrawDeadline).
  TimePoint NextRedrawDeadline() const;

  // --- controls ---------------------------------------------------------------------------------------
  // Takes ownership. Values are read from the bound parameters, then OnInit runs, then the group is set.
  IControl* AttachControl(IControl* control, int tag = kNoTag, const char* group = "");
  void AttachTextEntryControl() { mTextEntryAttached = true; }
  // Deletes every control and closes any open popup menu or text entry; captures are dropped.
  void RemoveAllControls();
  int NControls() const { return static_cast<int>(mControls.size()); }
  IControl* GetControl(int index) const;
  int GetControlIdx(const IControl* control) const;
  IControl* GetControlWithTag(int tag) const;
  void ForAllControls(const std::function<void(IControl&)>& fn);
  void ForControlInGroup(const char* group, const std::function<void(IControl&)>& fn);
  void SetAllControlsDirty();
  // A value from the plug-in for every control bound to the parameter (ApplyHostValue); asks for a frame
  // only when it differs from the value pushed before for that parameter. UI thread.
  void PushParamToControls(int paramIdx, double normalized);
  // IEditorView: the same, called by the plug-in.
  void ApplyParamValueToControls(int paramIdx, double normalized) override {
    PushParamToControls(paramIdx, normalized);
  }
  // Stores and redraws `value` in the other controls bound to the same parameter as source's valIdx.
  void UpdatePeerControls(IControl* source, int valIdx);

  // --- fonts and bitmaps ------------------------------------------------------------------------------
  // Loads a font from the resources under an id (case-insensitive). UI thread.
  [[nodiscard]] bool LoadFont(const char* fontId, const char* fileName);
  // Decoded on first use and shared by name while held or kept by the shared cache among the most
  // recently used (SharedImages); W() == 0 when missing or undecodable.
  IBitmap LoadBitmap(const char* fileName, int nStates = 1, bool framesAreHorizontal = false,
                     float scale = 1.f);
  // Decodes these images on a background thread once a frame has been painted, so that the first frame
  // does not wait for them and a later LoadBitmap finds them ready while the shared cache keeps them.
  void DecodeBitmapsAfterFirstFrame(std::vector<std::string> fileNames);
  // Blocks until the images asked for ahead are decoded (tests, benchmarks).
  void WaitForBitmapsDecodedAhead();
  // How many images LoadBitmap had to decode (found neither held nor kept), for tests that check sharing.
  int BitmapDecodeCount() const;
  // Where this object's fonts and bitmaps come from from now on (it starts with DefaultResourceLookup()).
  void SetResourceLookup(ResourceLookup lookup);

  // --- drawing (forwarded to the current draw context) ------------------------------------------------
  void FillRect(const IColor& color, const IRECT& r, const IBlend* blend = nullptr);
  void FillRoundRect(const IColor& color, const IRECT& r, float radius, const IBlend* blend = nullptr);
  void DrawRect(const IColor& color, const IRECT& r, const IBlend* blend = nullptr, float thickness = 1.f);
  void DrawRoundRect(const IColor& color, const IRECT& r, float radius, const IBlend* blend = nullptr,
                     float thickness = 1.f);
  void DrawLine(const IColor& color, float x1, float y1, float x2, float y2, const IBlend* blend = nullptr,
                float thickness = 1.f);
  void FillCircle(const IColor& color, float cx, float cy, float r, const IBlend* blend = nullptr);
  void DrawCircle(const IColor& color, float cx, float cy, float r, const IBlend* blend = nullptr,
                  float thickness = 1.f);
  // Degrees clockwise from 12 o'clock.
  void DrawArc(const IColor& color, float cx, float cy, float r, float a1, float a2,
               const IBlend* blend = nullptr, float thickness = 1.f);
  void PathClear();
  void PathRect(const IRECT& r);
  void PathFill(const IPattern& pattern, const IFillOptions& options = {}, const IBlend* blend = nullptr);
  // A soft shadow of innerBounds moved by xyDrop, fading over `blur`, drawn only inside outerBounds, in
  // black at half opacity times the blend weight. Corners are square (roundness is not drawn).
  void DrawFastDropShadow(const IRECT& innerBounds, const IRECT& outerBounds, float xyDrop = 5.f,
                          float roundness = 0.f, float blur = 10.f, const IBlend* blend = nullptr);
  void DrawFittedBitmap(const IBitmap& bitmap, const IRECT& dest, const IBlend* blend = nullptr);
  void DrawBitmap(const IBitmap& bitmap, const IRECT& dest, int srcX, int srcY,
                  const IBlend* blend = nullptr);
  void DrawText(const IText& text, const char* utf8, const IRECT& r, const IBlend* blend = nullptr);
  // Returns the advance width and sets `bounds` to the text box placed in it by the style's alignment
  // (height = ascent - descent).
  float MeasureText(const IText& text, const char* utf8, IRECT& bounds) const;
  void PathTransformSave();
  void PathTransformRestore();
  void PathTransformTranslate(float x, float y);
  void PathTransformScale(float sx, float sy);
  void PathTransformScale(float s) { PathTransformScale(s, s); }
  void PathTransformRotate(float degrees);

  // Replaces the draw context (painter tests install a RecordingDrawContext); null restores the cairo one.
  void SetDrawContext(DrawContext* context);
  DrawContext& GetDrawContext() const { return *mContext; }
  FontLibrary& Fonts() const { return *mFonts; }

  // --- prompts, menus, cursor -------------------------------------------------------------------------
  // List or switch parameter: a popup of its value names (the current one checked) whose choice goes to
  // control.ApplyTypedValue. Others: a text-entry field over `bounds` in the control's text style, starting
  // with the parameter's display text; Enter commits, Esc cancels. Nothing when prompts are disabled.
  void PromptUserInput(IControl& control, int valIdx, const IRECT& bounds);
  // Shows a popup menu below/at the anchor; the choice (or null) arrives in control.HandleMenuChoice.
  void CreatePopupMenu(IControl& control, IPopupMenu& menu, const IRECT& anchor);
  // Opens the text-entry field; Enter or a click outside parses the text with the control's parameter and
  // hands the result to control.ApplyTypedValue(valIdx); Esc cancels.
  void CreateTextEntry(IControl& control, const IText& style, const IRECT& bounds, const std::string& initial,
                       int valIdx);
  bool IsPopupMenuOpen() const;
  // True while a popup menu or the text-entry field is open: the editor then uses every key it handles.
  bool WantsKeyboard() const;
  // The open popup's items as drawn (for the automation port), in logical pixels.
  std::vector<std::pair<std::string, IRECT>> PopupMenuItemRects() const;
  void DismissPopupMenu();
  TextEntryStatus GetTextEntryStatus() const;
  // The modal file prompt: starts the chooser (above the window that holds the editor) and returns at
  // once; the loop keeps serving events and timers, the editor paints but takes no input, and the
  // automation driver can cancel it. `completion` gets the chosen path, or "" when cancelled or when no
  // chooser could start, later from the loop (at once only without a window). The editor holds the
  // prompt: the completion never runs when the editor or its window goes first; the chooser is ended and
  // nothing of the editor is touched. `title` says what the chooser is for ("Save preset"; empty: "Save"
  // or "Open"). When the chooser program cannot start, `unavailable` (when given) runs in place of
  // `completion`, with the program's name and why it could not start (ChooserUnavailable).
  using FileDialogCompletion = std::function<void(const std::string& path)>;
  void PromptForFile(EFileAction action, const std::string& folder, const std::string& defaultName,
                     const std::string& extension, FileDialogCompletion completion,
                     const std::string& title = {}, platform::ChooserUnavailable unavailable = nullptr);
  void SetFileChooser(platform::ChooserCommand command) { mFileChooser = std::move(command); }
  // A modal message window of the layer, started like PromptForFile: OK shows a message
  // (EMsgBoxResult::OK once closed), YesNo asks a question. `completion` gets Cancelled when nothing could
  // be shown (no window, no message program) or the automation driver cancelled it; it never runs when
  // the editor or its window goes first. A message needs no completion.
  using MsgBoxCompletion = std::function<void(EMsgBoxResult)>;
  void ShowMessageBox(const std::string& text, const std::string& title, EMsgBoxType type,
                      MsgBoxCompletion completion = nullptr);
  void SetMessageBoxCommand(platform::MessageCommand command) { mMessageCommand = std::move(command); }
  // Hides the pointer (while dragging) and shows it again.
  void HideMouseCursor(bool hide);
  bool IsCursorHidden() const { return mCursorHidden; }

  // --- input (the window, the automation driver and tests all come through here) ----------------------
  // Coordinates in logical pixels. `clicks` is the press's count: 2 for the second press of a double
  // click, which alone makes one.
  void InjectMouse(EMouseAction action, float x, float y, const IMouseMod& mod, int clicks = 1);
  void InjectWheel(float x, float y, const IMouseMod& mod, float d);
  // True when the editor used the key (false: pass it back to the host).
  bool InjectKey(const IKeyPress& key);
  // Typed text (the character messages of a key, or text typed by the driver); goes to the text entry.
  bool InjectChar(const std::string& utf8);
  void InjectTouchCancel(float x, float y, const IMouseMod& mod);
  // The pointer left the editor: keys go to no control under it until it comes back.
  void InjectMouseLeave();
  // Closes an open menu as cancelled and cancels an open text entry (the keyboard went elsewhere). UI
  // thread.
  void DismissKeyboardOverlays();
  IControl* GetCapturedControl(std::uint64_t touchId = 0) const;
  // Forgets every press held on the control, for a control that has ended the press and its gestures
  // itself: the press's later drags and release reach nobody and end no gesture a second time. UI thread.
  void ReleaseCapture(const IControl& control);

  // --- frames -----------------------------------------------------------------------------------------
  // Repaints what became dirty since the last frame; returns the rectangle around the repainted areas
  // (empty when nothing).
  IRECT RunFrame(TimePoint now);
  IRECT RunFrame() { return RunFrame(Now()); }
  // The last frame's repainted areas in device pixels, apart: what a window needs to present.
  const std::vector<platform::PixelRect>& RepaintedAreas() const { return mRepainted.Areas(); }
  // Paints everything now and writes the frame as a PNG file.
  [[nodiscard]] bool RenderPng(const char* path);
  // The frame's pixels (premultiplied ARGB32) for presenting.
  CairoDrawContext& Canvas() const { return *mCairo; }

  // --- window -----------------------------------------------------------------------------------------
  platform::Window* GetWindow() const { return mWindow; }
  void SetWindow(platform::Window* window) { mWindow = window; }
  // The native window handle (the X11 window id), 0 without a window.
  std::uintptr_t GetWindowHandle() const;
  // True when the editor is the standalone program's (it may quit).
  bool IsStandalone() const { return mStandalone; }
  void SetStandalone(bool on) { mStandalone = on; }

private:
  friend class IControl;
  friend class PopupMenuView;
  friend class TextEntry;

  IControl* HitTest(float x, float y) const;
  void PressControl(IControl* control, float x, float y, const IMouseMod& mod);
  void BeginGestures(IControl& control);
  void EndGestures(IControl& control);
  void ShowContextMenu(IControl& control, float x, float y);
  // Holds the prompt until the next one starts or the editor goes, and keeps its program's windows above
  // the editor's once the program's process id is known.
  void HoldPrompt(std::unique_ptr<platform::ModalProcess> prompt);
  // Paints controls [first, end) that intersect `area`, clipped to it, from black when `first` is 0, and
  // the overlays when asked; `first` only over its still part when the canvas holds that already.
  void PaintRegion(const IRECT& area, int first, int end, bool overlays, bool firstOverStillPart = false);
  // True when the kept canvas holds every control below `firstChanged` and, when it keeps a control's
  // still part, that part as the control would paint it now.
  bool KeptCanvasHolds(int firstChanged) const;
  void KeepCanvasBeneath(int firstChanged);
  // Repaints mRepainted's areas, where nothing below control `firstChanged` changed.
  void PaintFrame(int firstChanged);
  void InvalidateControlArea(const IControl& control);
  bool EnsureCanvas();
  void ClosePopup(int chosen);
  void CloseTextEntry(bool commit);
  // Overlays lie above every control: what they cover or uncover needs no control repainted beneath.
  // A menu or a field opened or closed from elsewhere (another window's press, the automation driver)
  // arrives with no input of this editor's window to wake it, so this asks for the frame itself.
  void InvalidateOverlay(const IRECT& r) {
    mPendingDirty = mPendingDirty.Union(r);
    RequestFrame();
  }
  void InvalidateEverything();
  // Records the value pushed for the parameter; true when it differs from the one pushed before (or is
  // the first).
  bool PushedValueChanged(int paramIdx, double normalized);

  struct Capture {
    IControl* control = nullptr;
    float lastX = 0.f;
    float lastY = 0.f;
    bool gestures = false;
  };

  Plugin* mDelegate;
  int mWidth;
  int mHeight;
  int mFPS;
  float mDrawScale;
  float mScreenScale = 1.f;
  std::function<void(int, int)> mResizeListener;
  Clock mClock;
  std::function<void()> mFrameRequest;
  std::vector<double> mPushedValues; // by parameter index; NaN until one is pushed

  std::vector<std::unique_ptr<IControl>> mControls;
  std::unique_ptr<FontLibrary> mFonts;
  std::unique_ptr<BitmapLibrary> mBitmaps;
  std::vector<std::string> mDecodeAhead; // handed to mBitmaps after the next painted frame
  std::unique_ptr<CairoDrawContext> mCairo;
  DrawContext* mContext;
  bool mCanvasValid = false;
  IRECT mPendingDirty;            // areas of controls hidden or moved and of overlays since the last frame
  int mPendingFirst = 0;          // the lowest control index whose pixels mPendingDirty changed
  CanvasSnapshot mBeneathChanges; // the controls below those that changed, as a repaint of all paints them
  DirtyAreas mRepainted;          // the last frame's areas
  // The still part of control mBeneathChanges.FirstAbove() the kept canvas holds too, if any.
  std::optional<IControl::StillPartKey> mKeptStillPart;

  std::map<std::uint64_t, Capture> mCaptures;
  float mMouseX = -1.f;
  float mMouseY = -1.f;

  std::unique_ptr<PopupMenuView> mPopup;
  std::unique_ptr<TextEntry> mTextEntry;
  bool mTextEntryAttached = false;
  platform::ChooserCommand mFileChooser = platform::ZenityCommand;
  platform::MessageCommand mMessageCommand = platform::ZenityMessageCommand;
  // The prompts this editor started; the ones that have ended go when the next one starts.
  std::vector<std::unique_ptr<platform::ModalProcess>> mPrompts;
  bool mCursorHidden = false;
  bool mStandalone = false;
  platform::Window* mWindow = nullptr;
};

} // namespace iplug::igraphics
