/*
 * IGraphics keeps the attached controls in paint order (a later control paints above an earlier
 * one), carries parameter values between the plug-in and those controls, forwards drawing calls to
 * the current draw context, and hosts the popup menu and text-entry overlays and the external file
 * and message prompts. Callers mark work through dirty flags, dirty parts and pending areas;
 * RunFrame gathers these into the areas to repaint and the lowest changed control index, then
 * PaintFrame repaints only those areas. On the Cairo canvas, the controls beneath the lowest
 * changed one (and its still part, if it has one) are painted once over the whole canvas and kept,
 * and each area starts from that copy. Popups and text entries are moved out of their member
 * before their choice runs, because the choice may open another overlay.
 */
#include "framework/graphics/igraphics.h"

#include "framework/graphics/bitmap_library.h"
#include "framework/graphics/cairo_draw_context.h"
#include "framework/graphics/font_library.h"
#include "framework/graphics/param_facts.h"
#include "framework/graphics/popup_menu_view.h"
#include "framework/graphics/text_entry.h"
#include "framework/platform/window.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace iplug::igraphics {

namespace {

// Shown in the text field when ParseValueEntry cannot read the typed text; the field stays open
// rather than closing.
constexpr const char* kUnreadableValueNote = "Not a value";

} // namespace

// A scale that is not positive (NaN included) becomes 1. The draw context starts as the owned
// Cairo context, and SetDrawContext(nullptr) returns to it.
IGraphics::IGraphics(Plugin* delegate, int width, int height, int fps, float scale)
    : mDelegate(delegate), mWidth(width), mHeight(height), mFPS(fps), mDrawScale(scale > 0.f ? scale : 1.f),
      mFonts(std::make_unique<FontLibrary>(DefaultResourceLookup())),
      mBitmaps(std::make_unique<BitmapLibrary>(DefaultResourceLookup(), SharedImages::Default(),
                                               DefaultResourceRelease())),
      mCairo(std::make_unique<CairoDrawContext>(*mFonts)), mContext(mCairo.get()) {}

// The overlays go before the controls because each overlay view holds a reference to the control
// that opened it.
IGraphics::~IGraphics() {
  mPopup.reset();
  mTextEntry.reset();
  mControls.clear();
}

void IGraphics::SetScreenScale(float scale) {
  // A non-positive or unchanged scale does nothing; a new one invalidates the canvas so
  // EnsureCanvas rebuilds it at the new pixel scale.
  if (scale > 0.f && scale != mScreenScale) {
    mScreenScale = scale;
    mCanvasValid = false;
    SetAllControlsDirty();
  }
}

void IGraphics::Resize(int width, int height, float drawScale) {
  // The negated test also rejects a NaN draw scale.
  if (width <= 0 || height <= 0 || !(drawScale > 0.f)) {
    return;
  }
  if (width == mWidth && height == mHeight && drawScale == mDrawScale) {
    return;
  }
  mWidth = width;
  mHeight = height;
  mDrawScale = drawScale;
  mCanvasValid = false;
  SetAllControlsDirty();
  if (mResizeListener) {
    // The listener gets the pixel size: 300x200 at draw scale 1.5 and screen scale 2 gives s = 3
    // and 900x600; a fraction rounds up, so 301 wide at s = 1.5 gives 451.5, then 452.
    const float s = mDrawScale * mScreenScale;
    mResizeListener(static_cast<int>(std::ceil(static_cast<float>(width) * s)),
                    static_cast<int>(std::ceil(static_cast<float>(height) * s)));
  }
}

// --- controls ----------------------------------------------------------------------------------------

IControl* IGraphics::AttachControl(IControl* control, int tag, const char* group) {
  if (!control) {
    return nullptr;
  }
  // The control is owned from here on; its index is its paint order, so it paints above every
  // control attached before it.
  mControls.emplace_back(control);
  control->mGraphics = this;
  control->mTag = tag;
  // Each bound value starts from the plug-in's normalized parameter value before OnInit runs; a
  // value with no matching parameter keeps what it had.
  for (int i = 0; i < control->NVals(); ++i) {
    if (const IParam* param = FindParam(mDelegate, control->GetParamIdx(i))) {
      control->SetValue(param->GetNormalized(), i);
    }
  }
  control->OnInit();
  // Set after OnInit, so OnInit sees an empty group.
  control->mGroup = group ? group : "";
  control->mDirty = true;
  RequestFrame();
  return control;
}

void IGraphics::RemoveAllControls() {
  // Overlays and captures refer to controls, so they are cleared first; the kept canvas and
  // still-part key describe painted controls and must not outlive them.
  mPopup.reset();
  mTextEntry.reset();
  mCaptures.clear();
  mControls.clear();
  mCanvasValid = false;
  mBeneathChanges.Invalidate();
  mKeptStillPart.reset();
}

IControl* IGraphics::GetControl(int index) const {
  // Any index out of range gives null rather than failing.
  return index >= 0 && index < NControls() ? mControls[static_cast<std::size_t>(index)].get() : nullptr;
}

int IGraphics::GetControlIdx(const IControl* control) const {
  // Linear search by identity; -1 when the control is not attached here.
  for (int i = 0; i < NControls(); ++i) {
    if (mControls[static_cast<std::size_t>(i)].get() == control) {
      return i;
    }
  }
  return -1;
}

IControl* IGraphics::GetControlWithTag(int tag) const {
  // kNoTag never matches, so untagged controls cannot be looked up; with duplicate tags the
  // earliest attached wins.
  if (tag == kNoTag) {
    return nullptr;
  }
  for (const auto& c : mControls) {
    if (c->GetTag() == tag) {
      return c.get();
    }
  }
  return nullptr;
}

void IGraphics::ForAllControls(const std::function<void(IControl&)>& fn) {
  // Indexing re-reads the size each pass, so a control attached by fn is visited too.
  for (std::size_t i = 0; i < mControls.size(); ++i) {
    fn(*mControls[i]);
  }
}

void IGraphics::ForControlInGroup(const char* group, const std::function<void(IControl&)>& fn) {
  // A null group is read as the empty name and so reaches the controls attached without a group.
  const std::string_view name = group ? group : "";
  for (std::size_t i = 0; i < mControls.size(); ++i) {
    if (mControls[i]->GetGroup() == name) {
      fn(*mControls[i]);
    }
  }
}

void IGraphics::SetAllControlsDirty() {
  for (auto& c : mControls) {
    c->mDirty = true;
  }
  // The whole window becomes pending with first index 0, so the next frame repaints from the
  // bottom control.
  InvalidateEverything();
  RequestFrame();
}

void IGraphics::InvalidateEverything() {
  mPendingDirty = IRECT{0.f, 0.f, static_cast<float>(mWidth), static_cast<float>(mHeight)};
  // First index 0 makes the frame paint every control beneath the changes too.
  mPendingFirst = 0;
}

bool IGraphics::PushedValueChanged(int paramIdx, double normalized) {
  // A negative index has no slot and always counts as a change.
  if (paramIdx < 0) {
    return true;
  }
  const auto index = static_cast<std::size_t>(paramIdx);
  if (index >= mPushedValues.size()) {
    // New slots start as NaN, and NaN equals nothing, so the first push of an index always counts:
    // pushing 0.5 twice gives true, then false.
    mPushedValues.resize(index + 1, std::numeric_limits<double>::quiet_NaN());
  }
  const bool changed = !(mPushedValues[index] == normalized); // the first push compares with NaN
  mPushedValues[index] = normalized;
  return changed;
}

void IGraphics::PushParamToControls(int paramIdx, double normalized) {
  // Controls that read the plug-in's values in NeedsRedraw (and names derived from them) see the change on
  // the next frame even when no bound value differs. A host sends the same value again and again when it
  // plays automation back with the transport stopped: that changes nothing, and wakes nothing.
  if (PushedValueChanged(paramIdx, normalized)) {
    RequestFrame();
  }
  // Every bound value of every control gets the value; ApplyHostValue decides whether to store it
  // and redraw.
  for (std::size_t i = 0; i < mControls.size(); ++i) {
    IControl& c = *mControls[i];
    for (int v = 0; v < c.NVals(); ++v) {
      if (c.GetParamIdx(v) == paramIdx) {
        c.ApplyHostValue(normalized, v);
      }
    }
  }
}

void IGraphics::UpdatePeerControls(IControl* source, int valIdx) {
  // An unbound source value has no peers to update.
  const int p = source->GetParamIdx(valIdx);
  if (p < 0) {
    return;
  }
  const double value = source->GetValue(valIdx);
  for (auto& c : mControls) {
    if (c.get() == source) {
      continue;
    }
    for (int v = 0; v < c->NVals(); ++v) {
      if (c->GetParamIdx(v) == p) {
        // Peers are stored and redrawn with SetDirty(false), so they neither send the value back
        // nor run their actions.
        c->SetValue(value, v);
        c->SetDirty(false);
      }
    }
  }
}

void IGraphics::InvalidateControlArea(const IControl& control) {
  // What lay beneath the control is unchanged, and above it the frame repaints what the area touches.
  mPendingDirty = mPendingDirty.Union(control.GetRECT());
  const int index = GetControlIdx(&control);
  // A control not attached here counts as index 0, so the frame repaints from the bottom.
  mPendingFirst = std::min(mPendingFirst, index >= 0 ? index : 0);
  RequestFrame();
}

IGraphics::TimePoint IGraphics::NextRedrawDeadline() const {
  // The earliest deadline of all controls; max() when none asks for one or no control is attached.
  TimePoint next = TimePoint::max();
  for (const auto& c : mControls) {
    next = std::min(next, c->RedrawDeadline());
  }
  return next;
}

// --- fonts and bitmaps -------------------------------------------------------------------------------

bool IGraphics::LoadFont(const char* fontId, const char* fileName) {
  // A null id or file name fails without asking the font library.
  return fontId && fileName && mFonts->Load(fontId, fileName);
}

IBitmap IGraphics::LoadBitmap(const char* fileName, int nStates, bool framesAreHorizontal, float scale) {
  // A null file name is passed on as an empty name.
  return mBitmaps->Load(fileName ? fileName : "", nStates, framesAreHorizontal, scale);
}

void IGraphics::DecodeBitmapsAfterFirstFrame(std::vector<std::string> fileNames) {
  // Held until RunFrame has painted a frame, then handed to the bitmap library to prefetch.
  mDecodeAhead = std::move(fileNames);
}

void IGraphics::WaitForBitmapsDecodedAhead() {
  mBitmaps->WaitForPrefetch();
}

int IGraphics::BitmapDecodeCount() const {
  return mBitmaps->DecodeCount();
}

void IGraphics::SetResourceLookup(ResourceLookup lookup) {
  // The fonts get a copy first because the lookup is then moved into the bitmap library; cached
  // bitmaps are dropped so later loads go through the new lookup.
  mFonts->SetLookup(lookup);
  mBitmaps->Clear();
  mBitmaps->SetLookup(std::move(lookup));
}

// --- drawing -----------------------------------------------------------------------------------------

void IGraphics::FillRect(const IColor& color, const IRECT& r, const IBlend* blend) {
  // Each drawing call is forwarded unchanged to the current context, the Cairo canvas or one set
  // by SetDrawContext.
  mContext->FillRect(color, r, blend);
}
void IGraphics::FillRoundRect(const IColor& color, const IRECT& r, float radius, const IBlend* blend) {
  mContext->FillRoundRect(color, r, radius, blend);
}
void IGraphics::DrawRect(const IColor& color, const IRECT& r, const IBlend* blend, float thickness) {
  mContext->DrawRect(color, r, blend, thickness);
}
void IGraphics::DrawRoundRect(const IColor& color, const IRECT& r, float radius, const IBlend* blend,
                              float thickness) {
  mContext->DrawRoundRect(color, r, radius, blend, thickness);
}
void IGraphics::DrawLine(const IColor& color, float x1, float y1, float x2, float y2, const IBlend* blend,
                         float thickness) {
  mContext->DrawLine(color, x1, y1, x2, y2, blend, thickness);
}
void IGraphics::FillCircle(const IColor& color, float cx, float cy, float r, const IBlend* blend) {
  mContext->FillCircle(color, cx, cy, r, blend);
}
void IGraphics::DrawCircle(const IColor& color, float cx, float cy, float r, const IBlend* blend,
                           float thickness) {
  mContext->DrawCircle(color, cx, cy, r, blend, thickness);
}
void IGraphics::DrawArc(const IColor& color, float cx, float cy, float r, float a1, float a2,
                        const IBlend* blend, float thickness) {
  mContext->DrawArc(color, cx, cy, r, a1, a2, blend, thickness);
}
void IGraphics::PathClear() {
  mContext->PathClear();
}
void IGraphics::PathRect(const IRECT& r) {
  mContext->PathRect(r);
}
void IGraphics::PathFill(const IPattern& pattern, const IFillOptions& options, const IBlend* blend) {
  mContext->PathFill(pattern, options, blend);
}
void IGraphics::DrawFastDropShadow(const IRECT& innerBounds, const IRECT& outerBounds, float xyDrop,
                                   float roundness, float blur, const IBlend* blend) {
  mContext->DrawFastDropShadow(innerBounds, outerBounds, xyDrop, roundness, blur, blend);
}
void IGraphics::DrawFittedBitmap(const IBitmap& bitmap, const IRECT& dest, const IBlend* blend) {
  mContext->DrawFittedBitmap(bitmap, dest, blend);
}
void IGraphics::DrawBitmap(const IBitmap& bitmap, const IRECT& dest, int srcX, int srcY,
                           const IBlend* blend) {
  mContext->DrawBitmap(bitmap, dest, srcX, srcY, blend);
}
void IGraphics::DrawText(const IText& text, const char* utf8, const IRECT& r, const IBlend* blend) {
  mContext->DrawText(text, utf8, r, blend);
}
float IGraphics::MeasureText(const IText& text, const char* utf8, IRECT& bounds) const {
  return mContext->MeasureText(text, utf8, bounds);
}
void IGraphics::PathTransformSave() {
  mContext->PathTransformSave();
}
void IGraphics::PathTransformRestore() {
  mContext->PathTransformRestore();
}
void IGraphics::PathTransformTranslate(float x, float y) {
  mContext->PathTransformTranslate(x, y);
}
void IGraphics::PathTransformScale(float sx, float sy) {
  mContext->PathTransformScale(sx, sy);
}
void IGraphics::PathTransformRotate(float degrees) {
  mContext->PathTransformRotate(degrees);
}

void IGraphics::SetDrawContext(DrawContext* context) {
  // Null restores the owned Cairo context.
  mContext = context ? context : mCairo.get();
}

// --- prompts and menus -------------------------------------------------------------------------------

void IGraphics::PromptUserInput(IControl& control, int valIdx, const IRECT& bounds) {
  // Nothing opens when prompts are disabled or the value is bound to no parameter the plug-in has.
  if (control.GetPromptDisabled()) {
    return;
  }
  const IParam* param = FindParam(mDelegate, control.GetParamIdx(valIdx));
  if (!param) {
    return;
  }
  const std::vector<std::string> names = ParamValueNames(*param);
  // A parameter with value names gets a menu of them; any other gets a text field.
  if (!names.empty()) {
    auto menu = std::make_unique<IPopupMenu>();
    const int n = static_cast<int>(names.size());
    // The checked item comes from the normalized value: with 5 names and 0.6, 0.6 * 4 = 2.4 rounds
    // to item 2; a single name is always item 0.
    const int current = n > 1 ? static_cast<int>(std::lround(param->GetNormalized() * (n - 1))) : 0;
    for (int i = 0; i < n; ++i) {
      menu->AddItem(names[static_cast<std::size_t>(i)], i == current ? IPopupMenu::Item::kChecked : 0);
    }
    // The reference is taken before the menu is moved into the view, which then owns it.
    IPopupMenu& ref = *menu;
    // An open popup is closed first with no choice, so its control hears of the dismissal before
    // the new one opens.
    DismissPopupMenu();
    mPopup = std::make_unique<PopupMenuView>(*this, control, ref, std::move(menu),
                                             PopupMenuView::Purpose::Prompt, valIdx, bounds);
    InvalidateOverlay(mPopup->Bounds());
    return;
  }
  CreateTextEntry(control, control.GetText(), bounds, control.GetValueEntryText(valIdx), valIdx);
}

void IGraphics::CreatePopupMenu(IControl& control, IPopupMenu& menu, const IRECT& anchor) {
  DismissPopupMenu();
  // The menu belongs to the caller; clearing the old choice keeps a stale one from being read.
  menu.SetChosenItemIdx(-1);
  mPopup =
      std::make_unique<PopupMenuView>(*this, control, menu, nullptr, PopupMenuView::Purpose::Menu, 0, anchor);
  InvalidateOverlay(mPopup->Bounds());
}

void IGraphics::ShowContextMenu(IControl& control, float x, float y) {
  auto menu = std::make_unique<IPopupMenu>();
  control.BuildContextMenu(*menu);
  // An empty context menu opens nothing, and an open popup stays open.
  if (menu->NItems() == 0) {
    return;
  }
  IPopupMenu& ref = *menu;
  DismissPopupMenu();
  mPopup = std::make_unique<PopupMenuView>(*this, control, ref, std::move(menu),
                                           PopupMenuView::Purpose::Context, 0, IRECT{x, y, x, y});
  InvalidateOverlay(mPopup->Bounds());
}

bool IGraphics::IsPopupMenuOpen() const {
  return mPopup != nullptr;
}

bool IGraphics::WantsKeyboard() const {
  // Keys go to the overlays while either one is open.
  return mPopup != nullptr || mTextEntry != nullptr;
}

std::vector<std::pair<std::string, IRECT>> IGraphics::PopupMenuItemRects() const {
  std::vector<std::pair<std::string, IRECT>> out;
  if (mPopup) {
    for (int i = 0; i < mPopup->Menu().NItems(); ++i) {
      out.emplace_back(mPopup->Menu().GetItem(i)->GetText(), mPopup->ItemRect(i));
    }
  }
  return out;
}

void IGraphics::DismissPopupMenu() {
  if (mPopup) {
    // Dismissal is a close with no choice (-1).
    ClosePopup(-1);
  }
}

void IGraphics::ClosePopup(int chosen) {
  // Take the view out first: the choice may open another popup or the text entry.
  std::unique_ptr<PopupMenuView> view = std::move(mPopup);
  // Closed menus leave the registry before the choice runs: a prompt the choice opens must not find the
  // menu still listed as open (the automation driver would take it for a menu to handle).
  platform::WindowRegistry::Instance().Remove(view.get());
  // The area the popup covered is repainted from the controls beneath.
  InvalidateOverlay(view->Bounds());
  IPopupMenu& menu = view->Menu();
  menu.SetChosenItemIdx(chosen);
  IControl& control = view->Control();
  switch (view->GetPurpose()) {
  case PopupMenuView::Purpose::Menu:
    // A plain menu's control hears of every close, with null for a dismissal.
    control.HandleMenuChoice(chosen >= 0 ? &menu : nullptr);
    break;
  case PopupMenuView::Purpose::Context:
    if (chosen >= 0) {
      control.HandleContextChoice(chosen);
    }
    break;
  case PopupMenuView::Purpose::Prompt:
    if (chosen >= 0) {
      const int n = menu.NItems();
      // The inverse of the mapping in PromptUserInput: item 2 of 5 gives 2 / 4 = 0.5; a menu of
      // one item gives 0.
      control.ApplyTypedValue(n > 1 ? static_cast<double>(chosen) / (n - 1) : 0.0, view->ValIdx());
    }
    break;
  }
}

void IGraphics::CreateTextEntry(IControl& control, const IText& style, const IRECT& bounds,
                                const std::string& initial, int valIdx) {
  if (mTextEntry) {
    // An open field is discarded without applying its text.
    CloseTextEntry(false);
  }
  mTextEntry = std::make_unique<TextEntry>(control, valIdx, style, bounds, initial);
  InvalidateOverlay(bounds);
}

void IGraphics::CloseTextEntry(bool commit) {
  // Requires an open text entry. The old painted area is repainted in every case, including when a
  // note is added below.
  InvalidateOverlay(mTextEntry->PaintedArea());
  // Cancelling, or a value no longer bound to a known parameter, drops the field and leaves the
  // value as it was.
  if (!commit || !FindParam(mDelegate, mTextEntry->Control().GetParamIdx(mTextEntry->ValIdx()))) {
    mTextEntry.reset();
    return;
  }
  const std::optional<double> value =
      mTextEntry->Control().ParseValueEntry(mTextEntry->Text(), mTextEntry->ValIdx());
  if (!value) {
    // The value stays as it was; the field stays open and says why, for the text to be mended.
    mTextEntry->ShowNote(kUnreadableValueNote);
    return;
  }
  // Take the field out first: the typed value may open another prompt.
  const std::unique_ptr<TextEntry> entry = std::move(mTextEntry);
  entry->Control().ApplyTypedValue(*value, entry->ValIdx());
}

void IGraphics::PromptForFile(EFileAction action, const std::string& folder, const std::string& defaultName,
                              const std::string& extension, FileDialogCompletion completion,
                              const std::string& title, platform::ChooserUnavailable unavailable) {
  // Without a window the completion is called at once with an empty result, so callers always get
  // an answer.
  if (!mWindow) {
    if (completion) {
      completion({});
    }
    return;
  }
  platform::FilePromptRequest request;
  request.mode = action == EFileAction::Save ? platform::FilePromptRequest::Mode::Save
                                             : platform::FilePromptRequest::Mode::Open;
  request.folder = folder;
  request.defaultName = defaultName;
  request.extension = extension;
  request.title = title;
  request.attachTo = mWindow->TopLevelHandle();
  // The started prompt is kept alive by HoldPrompt until it has finished.
  HoldPrompt(platform::StartFilePrompt(mWindow->Loop(), mWindow, request, std::move(completion), mFileChooser,
                                       std::move(unavailable)));
}

void IGraphics::ShowMessageBox(const std::string& text, const std::string& title, EMsgBoxType type,
                               MsgBoxCompletion completion) {
  // Without a window the completion is called at once with Cancelled.
  if (!mWindow) {
    if (completion) {
      completion(EMsgBoxResult::Cancelled);
    }
    return;
  }
  platform::MessageRequest request;
  request.kind = type == EMsgBoxType::YesNo ? platform::MessageRequest::Kind::Question
                                            : platform::MessageRequest::Kind::Error;
  request.title = title;
  request.text = text;
  request.attachTo = mWindow->TopLevelHandle();
  HoldPrompt(platform::StartMessagePrompt(
      mWindow->Loop(), mWindow, request,
      [completion = std::move(completion)](platform::MessageAnswer answer) {
        // A null completion is allowed and makes the answer go nowhere.
        if (!completion) {
          return;
        }
        switch (answer) {
        case platform::MessageAnswer::Ok:
          completion(EMsgBoxResult::OK);
          return;
        case platform::MessageAnswer::Yes:
          completion(EMsgBoxResult::Yes);
          return;
        case platform::MessageAnswer::No:
          completion(EMsgBoxResult::No);
          return;
        case platform::MessageAnswer::Cancelled:
          completion(EMsgBoxResult::Cancelled);
          return;
        }
      },
      mMessageCommand));
}

void IGraphics::HoldPrompt(std::unique_ptr<platform::ModalProcess> prompt) {
  // An ended prompt may be the one whose completion started this one: it touches nothing of itself once
  // its completion has been called, so it may go now.
  std::erase_if(mPrompts, [](const auto& held) { return held->Finished(); });
  // The reference is taken before the prompt is moved into the list.
  platform::ModalProcess& started = *prompt;
  mPrompts.push_back(std::move(prompt));
  // Some prompt programs (zenity's file selection) do not stay above the window given to them.
  started.OnProcessId([this, open = started.OpenCheck()](int pid) {
    if (mWindow && open()) {
      mWindow->KeepWindowsOfProcessAbove(pid, open);
    }
  });
}

void IGraphics::HideMouseCursor(bool hide) {
  // The state is kept even without a window.
  mCursorHidden = hide;
  if (mWindow) {
    mWindow->SetCursorVisible(!hide);
  }
}

TextEntryStatus IGraphics::GetTextEntryStatus() const {
  // Without a text entry the status stays at its defaults, with open false.
  TextEntryStatus s;
  if (mTextEntry) {
    s.open = true;
    s.rect = mTextEntry->Bounds();
    s.text = mTextEntry->TextUtf16();
    s.selection = mTextEntry->SelectedText();
    s.note = mTextEntry->Note();
  }
  return s;
}

// --- frames ------------------------------------------------------------------------------------------

bool IGraphics::EnsureCanvas() {
  // The canvas is sized in pixels at draw scale times screen scale; a new canvas is blank, so
  // everything becomes pending. A failed resize leaves it invalid and is retried on the next call.
  if (mCanvasValid) {
    return true;
  }
  mCanvasValid = mCairo->Resize(mWidth, mHeight, mDrawScale * mScreenScale);
  if (mCanvasValid) {
    InvalidateEverything();
  }
  return mCanvasValid;
}

void IGraphics::PaintRegion(const IRECT& area, int first, int end, bool overlays, bool firstOverStillPart) {
  DrawContext& ctx = *mContext;
  // Each control is clipped to its own rectangle within the area, so no paint spills outside the
  // region.
  ctx.PushClip(area);
  // Black underlays the bottom control only on the Cairo canvas; another context keeps what it has
  // beneath.
  if (first == 0 && mContext == mCairo.get()) {
    ctx.FillRect(COLOR_BLACK, area, nullptr);
  }
  for (int i = first; i < end; ++i) {
    IControl& c = *mControls[static_cast<std::size_t>(i)];
    if (c.IsHidden() || !c.GetRECT().Intersects(area)) {
      continue;
    }
    ctx.PushClip(c.GetRECT().Intersect(area));
    // When the still part is in the kept copy, the first control paints only what lies over it.
    if (i == first && firstOverStillPart) {
      c.PaintOverStillPart(*this);
    } else {
      c.Paint(*this);
    }
    ctx.PopClip();
  }
  // Overlays paint last, popup before text entry, so the text field lies on top.
  if (overlays) {
    if (mPopup && mPopup->Bounds().Intersects(area)) {
      mPopup->Paint(*this);
    }
    if (mTextEntry && mTextEntry->PaintedArea().Intersects(area)) {
      mTextEntry->Paint(*this);
    }
  }
  ctx.PopClip();
}

bool IGraphics::KeptCanvasHolds(int firstChanged) const {
  // False unless the kept copy reports that it still covers a change starting at this index.
  if (!mBeneathChanges.Covers(*mCairo, firstChanged)) {
    return false;
  }
  const int kept = mBeneathChanges.FirstAbove();
  const IControl* above = kept < NControls() ? mControls[static_cast<std::size_t>(kept)].get() : nullptr;
  // A hidden control has no still part, matching what KeepCanvasBeneath stores.
  const std::optional<IControl::StillPartKey> still =
      above && !above->IsHidden() ? above->GetStillPartKey() : std::nullopt;
  // Kept beneath a change below the lowest that changes now, or kept with the still part as it stands.
  return mKeptStillPart == still || (!mKeptStillPart && kept < firstChanged);
}

void IGraphics::KeepCanvasBeneath(int firstChanged) {
  // The controls beneath are painted over the whole canvas, not only the changed areas, before the
  // copy is taken.
  const IRECT all{0.f, 0.f, static_cast<float>(mWidth), static_cast<float>(mHeight)};
  const IControl* lowest =
      firstChanged < NControls() ? mControls[static_cast<std::size_t>(firstChanged)].get() : nullptr;
  // The key is stored with the copy, so KeptCanvasHolds can tell whether the still part must be
  // painted anew.
  mKeptStillPart = lowest && !lowest->IsHidden() ? lowest->GetStillPartKey() : std::nullopt;
  mBeneathChanges.Take(*mCairo, firstChanged, [&] {
    // Overlays are left out: they lie above the changes and are repainted in every area.
    PaintRegion(all, 0, firstChanged, false);
    if (mKeptStillPart) {
      // Clipped as a repaint of everything clips it.
      IControl& c = *mControls[static_cast<std::size_t>(firstChanged)];
      mContext->PushClip(all);
      mContext->PushClip(c.GetRECT().Intersect(all));
      c.PaintStillPart(*this);
      mContext->PopClip();
      mContext->PopClip();
    }
  });
}

void IGraphics::PaintFrame(int firstChanged) {
  const int n = NControls();
  const IRECT all{0.f, 0.f, static_cast<float>(mWidth), static_cast<float>(mHeight)};
  // Any other context gets every control and overlay painted in each area from the bottom, with no
  // copy.
  if (mContext != mCairo.get()) {
    mBeneathChanges.Invalidate(); // frames painted elsewhere leave the canvas and the copy behind
    for (const platform::PixelRect& area : mRepainted.Areas()) {
      PaintRegion(mRepainted.Logical(area), 0, n, true);
    }
    return;
  }
  // Gradients and scaled images come out a bit different depending on where a clipped paint starts, so
  // the controls beneath a change are never painted clipped to part of them: they are painted over the
  // whole canvas and kept, and a frame's areas start from that copy.
  if (firstChanged == 0) {
    mBeneathChanges.Invalidate();
    PaintRegion(all, 0, n, true);
    return;
  }
  if (!KeptCanvasHolds(firstChanged)) {
    KeepCanvasBeneath(firstChanged);
  }
  // Each area is restored from the copy, then the controls above it (from the lowest changed) and
  // the overlays are painted.
  for (const platform::PixelRect& area : mRepainted.Areas()) {
    mBeneathChanges.Restore(*mCairo, area);
    PaintRegion(mRepainted.Logical(area), mBeneathChanges.FirstAbove(), n, true, mKeptStillPart.has_value());
  }
}

IRECT IGraphics::RunFrame(TimePoint) {
  EnsureCanvas();
  // The repaint set starts empty at the canvas's pixel size, then takes the pending area.
  mRepainted.Reset(mCairo->PixelWidth(), mCairo->PixelHeight(), mDrawScale * mScreenScale);
  mRepainted.Add(mPendingDirty);
  // A control hidden or moved uncovers whatever lies beneath it; overlays need every control beneath.
  int firstChanged = mPendingDirty.Empty() ? NControls() : std::min(mPendingFirst, NControls());
  // Every control is asked, hidden ones too: NeedsRedraw may advance an animation.
  for (int i = 0; i < NControls(); ++i) {
    IControl& c = *mControls[static_cast<std::size_t>(i)];
    if (c.NeedsRedraw()) {
      mRepainted.Add(c.GetRECT());
      firstChanged = std::min(firstChanged, i);
    } else if (!c.mDirtyParts.empty() && !c.IsHidden()) {
      for (const IRECT& part : c.mDirtyParts) {
        mRepainted.Add(part);
      }
      firstChanged = std::min(firstChanged, i);
    }
  }
  // Pending work is consumed by this frame; NControls as first index means nothing pending.
  mPendingDirty = IRECT{};
  mPendingFirst = NControls();
  if (!mRepainted.Empty()) {
    PaintFrame(firstChanged);
    // The decode-ahead list starts only after a frame was actually painted, and only once.
    if (!mDecodeAhead.empty()) {
      mBitmaps->Prefetch(std::move(mDecodeAhead));
      mDecodeAhead.clear();
    }
  }
  // Flags and parts are cleared on every control, painted or not.
  for (auto& c : mControls) {
    c->mDirty = false;
    c->mDirtyParts.clear();
  }
  // The bounds of the areas repainted, empty when nothing was painted.
  return mRepainted.Bounds();
}

bool IGraphics::RenderPng(const char* path) {
  if (!EnsureCanvas()) {
    return false;
  }
  // The Cairo canvas is painted whole, overlays included, even while another context is current,
  // which is then put back.
  DrawContext* previous = mContext;
  mContext = mCairo.get();
  PaintRegion(IRECT{0.f, 0.f, static_cast<float>(mWidth), static_cast<float>(mHeight)}, 0, NControls(), true);
  mContext = previous;
  return mCairo->WritePng(path);
}

std::uintptr_t IGraphics::GetWindowHandle() const {
  // 0 while no window is attached.
  return mWindow ? mWindow->NativeHandle() : 0;
}

} // namespace iplug::igraphics
