/*
 * Runs the preset bar. The end arrows and the Left and Right keys step through factory presets,
 * and a click elsewhere opens a menu of factory presets, user preset files and save and load
 * entries. A recall or a load sends every parameter to the host and reapplies the flavor view.
 * PresetDisplayName picks the shown name, and the bar repaints whenever that name changes. A file
 * chooser that cannot start leaves a timed notice in place of the name.
 */
#include "editor/preset_bar.h"

#include "editor/factory_preset_navigation.h"
#include "editor/flavor_panel.h"
#include "editor/flavor_view.h"
#include "editor/user_preset_files.h"
#include "framework/graphics/igraphics.h"
#include "plugin/factory_presets.h"
#include "plugin/tarragon.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace {

constexpr const char* kCurrentSettings = "Current settings";
constexpr const char* kEditedPrefix = "Edited: ";
constexpr const char* kEllipsis = "...";
constexpr const char* kSavePresetTitle = "Save preset";
constexpr const char* kLoadPresetTitle = "Load preset";

// Any entry at all: a link, even a dangling one, would be replaced by the save too.
bool EntryExists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

iplug::IColor WithAlpha(const iplug::IColor& c, int alpha) {
  return {alpha, c.R, c.G, c.B};
}

// UTF-8 continuation bytes have the form 10xxxxxx, so masking the top two bits and comparing with
// 0x80 finds them.
bool IsUtf8Continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Characters, not bytes: user preset names come from file names and may hold any UTF-8.
std::size_t CharacterCount(const std::string& text) {
  std::size_t count = 0;
  for (const char c : text) {
    count += IsUtf8Continuation(c) ? 0 : 1;
  }
  return count;
}

// Pops trailing continuation bytes and then the lead byte, so a multi-byte character goes as a
// whole. An empty string is left as it is.
void DropLastCharacter(std::string& text) {
  while (!text.empty() && IsUtf8Continuation(text.back())) {
    text.pop_back();
  }
  if (!text.empty()) {
    text.pop_back();
  }
}

} // namespace

// Fixed bounds in window pixels: 280 wide and 26 high.
PresetBar::PresetBar(Tarragon* owner) : IControl({90.f, 5.f, 370.f, 31.f}), plugin(owner) {
  SetTooltip("Presets");
  // Quick clicks on an arrow are steps, however the window pairs them into double clicks.
  SetDblAsSingleClick(true);
}

// --- factory presets -----------------------------------------------------------------------------------

void PresetBar::StepFactoryPreset(int direction) {
  // With no current factory preset, either direction lands on preset 0; otherwise the step wraps.
  // With 10 presets, say, stepping back from 0 gives (0 - 1 + 10) % 10 = 9.
  const int current = CurrentFactoryPresetIndex(*plugin);
  const int target = current < 0 ? 0 : (current + direction + kFactoryPresetCount) % kFactoryPresetCount;
  RecallFactoryPreset(target);
}

void PresetBar::RecallFactoryPreset(int index) {
  // An out-of-range index or a failed restore returns before the host hears anything and before
  // the recall is recorded.
  if (index < 0 || index >= kFactoryPresetCount || !plugin->RestorePreset(index)) {
    return;
  }
  SendAllValuesToHost();
  plugin->lastRecalledPreset = index;
  // The serial is stored only after the host update, so PresetDisplayName compares against the
  // serial as it stands once the recall is done.
  plugin->serialAtRecall = plugin->stateSerial.load();
  userPresetActive = false;
  ReapplyFlavorView();
}

std::string PresetBar::PresetDisplayName() const {
  // Precedence: an unchanged user preset, then any factory preset matching the current values.
  // Next comes the last recalled factory preset marked as edited, while the serial still equals
  // the stored one. Otherwise the generic label is used.
  if (userPresetActive && IsUserPresetUnchanged()) {
    return activeUserPresetName;
  }
  const FactoryPreset* presets = GetFactoryPresets();
  const int match = FindMatchingFactoryPreset(*plugin);
  if (match >= 0) {
    return presets[match].name;
  }
  const int recalled = plugin->lastRecalledPreset;
  if (plugin->stateSerial.load(std::memory_order_relaxed) == plugin->serialAtRecall && recalled >= 0 &&
      recalled < kFactoryPresetCount) {
    return std::string(kEditedPrefix) + presets[recalled].name;
  }
  return kCurrentSettings;
}

void PresetBar::SendAllValuesToHost() {
  // Every parameter is sent in normalized form so the host ends up with the restored state.
  for (int id = 0; id < fe::kParamCount; ++id) {
    plugin->SendValueFromEditor(id, plugin->GetParam(id)->GetNormalized());
  }
}

void PresetBar::ReapplyFlavorView() {
  if (iplug::IGraphics* g = GetUI()) {
    UpdateEditorForFlavor(*g, *plugin);
  }
}

// --- user presets --------------------------------------------------------------------------------------

void PresetBar::ScanUserPresets() {
  userPresetPaths = ListUserPresetFiles(GetUserPresetDir());
}

void PresetBar::SaveUserPresetDialog() {
  iplug::IGraphics* g = GetUI();
  if (g == nullptr) {
    return;
  }
  const std::string folder = GetUserPresetDir();
  // The folder is created so the chooser can open in it; a failure is ignored and the chooser
  // opens anyway.
  if (!folder.empty()) {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
  }
  g->PromptForFile(iplug::EFileAction::Save, folder, DefaultPresetFileName(PresetDisplayName()), "trpreset",
                   WhileAlive(std::function<void(const std::string&)>(
                       [this](const std::string& chosen) { SaveAsChosen(chosen); })),
                   kSavePresetTitle,
                   WhileAlive(std::function<void(const std::string&, int)>(
                       [this](const std::string& program, int error) { ReportNoChooser(program, error); })));
}

void PresetBar::SaveAsChosen(const std::string& chosen) {
  iplug::IGraphics* ui = GetUI();
  if (chosen.empty() || ui == nullptr) {
    return;
  }
  const std::string path = WithUserPresetExtension(chosen);
  // The chooser asked about the name as it was typed; the file this save would replace is another.
  if (path == chosen || !EntryExists(path)) {
    WriteUserPresetFile(path);
    return;
  }
  // The lambda holds its own copy of path, so a Yes writes the same file after this call has
  // returned; any other answer writes nothing.
  ui->ShowMessageBox(
      "The preset " + path + " already exists. Replace it?", kSavePresetTitle, iplug::EMsgBoxType::YesNo,
      WhileAlive(std::function<void(iplug::EMsgBoxResult)>([this, path](iplug::EMsgBoxResult answer) {
        if (answer == iplug::EMsgBoxResult::Yes) {
          WriteUserPresetFile(path);
        }
      })));
}

void PresetBar::WriteUserPresetFile(const std::string& path) {
  iplug::IByteChunk chunk;
  // The state is serialized first. The file becomes the active user preset only when both the
  // serialization and the write succeed.
  if (!plugin->WriteStateChunk(chunk)) {
    ReportSaveFailure(path, "the settings could not be stored");
    return;
  }
  if (const PresetWriteResult written = WriteUserPresetBytes(path, chunk); !written) {
    // written.error is treated as an errno value and turned into the system's message.
    ReportSaveFailure(path, std::strerror(written.error));
    return;
  }
  AdoptUserPreset(PresetNameOfPath(path));
}

void PresetBar::ReportSaveFailure(const std::string& path, const std::string& reason) {
  const std::string text = "The preset could not be saved as " + path + ": " + reason + ".";
  // No message window could be shown (or it was cancelled): the user's terminal or log still hears it.
  const auto toLog = [text] { std::fprintf(stderr, "Tarragon: %s\n", text.c_str()); };
  iplug::IGraphics* g = GetUI();
  if (g == nullptr) {
    toLog();
    return;
  }
  // The callback holds its own copy of toLog and so of the text, which outlives this call.
  g->ShowMessageBox(text, kSavePresetTitle, iplug::EMsgBoxType::OK, [toLog](iplug::EMsgBoxResult result) {
    if (result == iplug::EMsgBoxResult::Cancelled) {
      toLog();
    }
  });
}

void PresetBar::ReportNoChooser(const std::string& program, int error) {
  // A chooser that cannot even start is no file problem: without a word the menu entry seems dead.
  // "Missing" only when it is not there; a chooser that is there but cannot run (no descriptor left, not
  // a program) is told with the system's reason, which the user can act on.
  const std::string why = program.empty() ? "no chooser program is set"
                          : error == 0    ? program + " is missing"
                                          : program + ": " + std::strerror(error);
  // The log line comes before the UI check, so the reason is printed even with no UI.
  std::fprintf(stderr, "Tarragon: no file chooser could be started: %s.\n", why.c_str());
  iplug::IGraphics* g = GetUI();
  if (g == nullptr) {
    return;
  }
  // The notice takes the name's place in Paint until noticeUntil. NeedsRedraw clears it then, and
  // RedrawDeadline asks for a repaint at that moment.
  notice = "No file chooser: " + why;
  noticeUntil = g->Now() + kNoticeDuration;
  SetDirty(false);
}

void PresetBar::LoadUserPresetDialog() {
  iplug::IGraphics* g = GetUI();
  if (g == nullptr) {
    return;
  }
  g->PromptForFile(iplug::EFileAction::Open, GetUserPresetDir(), "", "trpreset",
                   WhileAlive(std::function<void(const std::string&)>([this](const std::string& path) {
                     if (!path.empty()) {
                       LoadUserPresetFile(path);
                     }
                   })),
                   kLoadPresetTitle,
                   WhileAlive(std::function<void(const std::string&, int)>(
                       [this](const std::string& program, int error) { ReportNoChooser(program, error); })));
}

void PresetBar::LoadUserPresetFile(const std::string& path) {
  const std::optional<iplug::IByteChunk> chunk = ReadUserPresetBytes(path);
  // A file that cannot be read, or whose chunk parse returns a negative result, ends the load: no
  // host update and no adoption.
  if (!chunk || plugin->ReadStateChunk(*chunk, 0) < 0) {
    return;
  }
  SendAllValuesToHost();
  plugin->OnStateRestored();
  AdoptUserPreset(PresetNameOfPath(path));
  ReapplyFlavorView();
}

void PresetBar::AdoptUserPreset(const std::string& name) {
  activeUserPresetName = name;
  userPresetActive = true;
  for (int id = 0; id < fe::kParamCount; ++id) {
    // Parameters from kParamPerfXy on are recorded at their spec defaults, not their live values.
    userPresetSnapshot[static_cast<std::size_t>(id)] =
        id < fe::kParamPerfXy ? plugin->GetParam(id)->Value()
                              : fe::kParamSpecs[static_cast<std::size_t>(id)].defaultValue;
  }
  // Clearing the recall index means an edited user preset falls back to a factory match or the
  // generic label, never to an edited factory name.
  plugin->lastRecalledPreset = -1;
  plugin->serialAtRecall = plugin->stateSerial.load();
  SetDirty(false);
}

bool PresetBar::IsUserPresetUnchanged() const {
  for (int id = 0; id < fe::kParamCount; ++id) {
    // Only sound parameters are compared, through PresetValueMatches, so changes to any other
    // parameter keep the user name shown.
    if (IsSoundParam(id) && !PresetValueMatches(plugin->GetParam(id)->Value(),
                                                userPresetSnapshot[static_cast<std::size_t>(id)])) {
      return false;
    }
  }
  return true;
}

// --- the control ---------------------------------------------------------------------------------------

void PresetBar::HandleMouseDown(float x, float y, const iplug::IMouseMod& mod) {
  if (!mod.L) {
    return;
  }
  const iplug::IRECT& r = mRECT;
  // A left press in the kArrowZoneWidth strip at either end steps; a press anywhere else opens the
  // menu, placed between the arrow zones.
  if (y >= r.T && y < r.B) {
    if (x >= r.L && x < r.L + kArrowZoneWidth) {
      StepFactoryPreset(-1);
      return;
    }
    if (x >= r.R - kArrowZoneWidth && x < r.R) {
      StepFactoryPreset(+1);
      return;
    }
  }
  BuildPresetMenu();
  if (iplug::IGraphics* g = GetUI()) {
    g->CreatePopupMenu(*this, presetMenu, {r.L + kArrowZoneWidth, r.T, r.R - kArrowZoneWidth, r.B});
  }
}

void PresetBar::BuildPresetMenu() {
  using Item = iplug::IPopupMenu::Item;
  // The menu is rebuilt on each open, with the user folder scanned again, so files added or
  // removed since the last open show up.
  presetMenu.Clear();
  const int current = CurrentFactoryPresetIndex(*plugin);
  const FactoryPreset* presets = GetFactoryPresets();
  for (int i = 0; i < kFactoryPresetCount; ++i) {
    // A separator before each odd index groups the list as 0 alone, then 1 and 2, then 3 and 4,
    // and so on.
    if (i % 2 == 1) {
      presetMenu.AddSeparator();
    }
    // Each factory item's tag is its index; HandleMenuChoice sends any tag other than save, load
    // or a user tag to the factory recall.
    presetMenu.AddItem(presets[i].name, i == current ? Item::kChecked : Item::kNoFlags, i);
  }
  ScanUserPresets();
  presetMenu.AddSeparator();
  presetMenu.AddItem("USER", Item::kTitle);
  if (userPresetPaths.empty()) {
    presetMenu.AddItem("(none saved yet)", Item::kDisabled);
  }
  // A user item is checked only when the active user preset is unchanged and its name matches the
  // scanned file's name.
  const bool activeShown = userPresetActive && IsUserPresetUnchanged();
  for (std::size_t i = 0; i < userPresetPaths.size(); ++i) {
    const std::string name = PresetNameOfPath(userPresetPaths[i]);
    const bool checked = activeShown && name == activeUserPresetName;
    presetMenu.AddItem(name, checked ? Item::kChecked : Item::kNoFlags,
                       kTagFirstUserPreset + static_cast<int>(i));
  }
  presetMenu.AddSeparator();
  presetMenu.AddItem("Save preset...", Item::kNoFlags, kTagSavePreset);
  presetMenu.AddItem("Load preset...", Item::kNoFlags, kTagLoadPreset);
}

void PresetBar::HandleMenuChoice(iplug::IPopupMenu* menu) {
  if (menu == nullptr) {
    return;
  }
  const iplug::IPopupMenu::Item* item = menu->GetChosenItem();
  if (item == nullptr) {
    return;
  }
  const int tag = item->GetTag();
  if (tag == kTagSavePreset) {
    SaveUserPresetDialog();
  } else if (tag == kTagLoadPreset) {
    LoadUserPresetDialog();
  } else if (tag >= kTagFirstUserPreset) {
    // A user tag maps back to its place in userPresetPaths; an index past the end of the current
    // list is ignored.
    const std::size_t index = static_cast<std::size_t>(tag - kTagFirstUserPreset);
    if (index < userPresetPaths.size()) {
      // A copy, so the path stays valid whatever the load does to the list.
      const std::string path = userPresetPaths[index];
      LoadUserPresetFile(path);
    }
  } else {
    // RecallFactoryPreset itself rejects an index outside the factory range.
    RecallFactoryPreset(tag);
  }
}

bool PresetBar::HandleKeyDown(float, float, const iplug::IKeyPress& key) {
  if (key.VK == iplug::vk::kLeft) {
    StepFactoryPreset(-1);
    return true;
  }
  if (key.VK == iplug::vk::kRight) {
    StepFactoryPreset(+1);
    return true;
  }
  return false;
}

bool PresetBar::NeedsRedraw() {
  // An expired notice is cleared on this redraw poll, and the bar is marked dirty so the name
  // returns.
  if (!notice.empty() && GetUI() != nullptr && GetUI()->Now() >= noticeUntil) {
    notice.clear();
    SetDirty(false);
  }
  // The name is worked out on every poll, since parameter changes made elsewhere can alter it
  // without touching this control; any difference forces a repaint.
  std::string text = PresetDisplayName();
  if (text != cachedText) {
    cachedText = std::move(text);
    return true;
  }
  return IControl::NeedsRedraw();
}

std::chrono::steady_clock::time_point PresetBar::RedrawDeadline() const {
  // With no notice there is no deadline; otherwise the next repaint is due when the notice
  // expires.
  return notice.empty() ? std::chrono::steady_clock::time_point::max() : noticeUntil;
}

void PresetBar::Paint(iplug::IGraphics& g) {
  const FlavorTheme& theme = ThemeForFlavor(CurrentFlavor(*plugin));
  const iplug::IRECT& r = mRECT;
  g.FillRoundRect(WithAlpha(theme.background, 216), r, 6.f);
  g.DrawRoundRect(WithAlpha(theme.ink, 76), r, 6.f, nullptr, 1.f);
  // While a notice shows, it fills the bar, and neither the arrows nor the name are drawn.
  if (!notice.empty()) {
    const iplug::IText noteStyle(12.f, WithAlpha(theme.ink, 216), "Jost-Regular");
    const iplug::IRECT noteRect{r.L + 8.f, r.T, r.R - 8.f, r.B};
    g.DrawText(noteStyle, FitText(g, noteStyle, notice, noteRect.W()).c_str(), noteRect);
    return;
  }

  const float cy = (r.T + r.B) / 2.f;
  // Each side gets a faint divider at the zone edge and a chevron pointing outward; dx is -3 on
  // the left and +3 on the right.
  for (const int d : {-1, +1}) {
    const float edge = d < 0 ? r.L + kArrowZoneWidth : r.R - kArrowZoneWidth;
    const float x = d < 0 ? r.L + kArrowZoneWidth / 2.f : r.R - kArrowZoneWidth / 2.f;
    const float dx = 3.f * static_cast<float>(d);
    g.DrawLine(WithAlpha(theme.ink, 51), edge, r.T + 5.f, edge, r.B - 5.f, nullptr, 1.f);
    g.DrawLine(WithAlpha(theme.ink, 178), x - dx, cy - 5.f, x + dx, cy, nullptr, 1.5f);
    g.DrawLine(WithAlpha(theme.ink, 178), x + dx, cy, x - dx, cy + 5.f, nullptr, 1.5f);
  }

  const iplug::IText style(13.f, WithAlpha(theme.ink, 216), "Jost-Regular");
  // The name keeps 36 pixels clear at each end for the arrows.
  const iplug::IRECT textRect{r.L + 36.f, r.T, r.R - 36.f, r.B};
  g.DrawText(style, FitText(g, style, PresetDisplayName(), textRect.W()).c_str(), textRect);
}

std::string PresetBar::FitText(iplug::IGraphics& g, const iplug::IText& style, const std::string& text,
                               float width) const {
  iplug::IRECT box;
  // Text that fits, or has at most one character, comes back unchanged.
  if (g.MeasureText(style, text.c_str(), box) <= width || CharacterCount(text) <= 1) {
    return text;
  }
  std::string shortened = text;
  // One character at a time is dropped from the end, and the shortened text is tried with the
  // ellipsis after each drop. If even one character plus the ellipsis is too wide, that lone
  // character is returned without it.
  while (CharacterCount(shortened) > 1) {
    DropLastCharacter(shortened);
    const std::string candidate = shortened + kEllipsis;
    if (g.MeasureText(style, candidate.c_str(), box) <= width) {
      return candidate;
    }
  }
  return shortened;
}
