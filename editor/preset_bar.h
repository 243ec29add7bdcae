#pragma once

// The preset bar at the top of the plate: the name of the present sound between a previous and a next
// arrow that step through the factory presets (so do the Left and Right keys), and a menu of the factory
// presets, the user preset files and the entries that save and load such files. It places itself.
// Everything runs on the UI thread.

#include "engine/params.h"
#include "framework/graphics/icontrol.h"
#include "framework/graphics/popup_menu.h"

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Tarragon;

class PresetBar : public iplug::IControl {
public:
  // Menu item tags besides the factory presets' own indexes 0..22.
  static constexpr int kTagSavePreset = 23;
  static constexpr int kTagLoadPreset = 24;
  static constexpr int kTagFirstUserPreset = 25;
  // Width of each arrow zone at the ends of the bar.
  static constexpr float kArrowZoneWidth = 30.f;

  explicit PresetBar(Tarragon* owner);

  void HandleMouseDown(float x, float y, const iplug::IMouseMod& mod) override;
  bool HandleKeyDown(float x, float y, const iplug::IKeyPress& key) override;
  void HandleMenuChoice(iplug::IPopupMenu* menu) override;
  void Paint(iplug::IGraphics& g) override;
  bool NeedsRedraw() override;
  std::chrono::steady_clock::time_point RedrawDeadline() const override;

  // Recalls the previous (-1) or next (+1) factory preset, wrapping; preset 0 when none is current.
  void StepFactoryPreset(int direction);
  // Restores factory preset index (0..22, else nothing), tells the host all 42 values without a gesture
  // and re-applies the flavor view.
  void RecallFactoryPreset(int index);
  // The text the bar shows: the active unchanged user preset, the matching factory preset, "Edited: " and
  // the last recalled one, or "Current settings".
  [[nodiscard]] std::string PresetDisplayName() const;

  // Refreshes the list of user preset files from the folder.
  void ScanUserPresets();
  // "Save preset...": the save prompt in the folder (created first), proposing the displayed name; a name
  // chosen without the extension gets it, with a question before an existing file of that name is
  // replaced. The prompts answer later, from the loop; this returns once the chooser is started.
  void SaveUserPresetDialog();
  // Writes the present state to path and makes it the active user preset; a save that fails says so in
  // a message window naming the file and the reason, and leaves a file already there as it was.
  void WriteUserPresetFile(const std::string& path);
  // "Load preset...": the open prompt in the folder; the file loads when the chooser answers.
  void LoadUserPresetDialog();
  // Loads a user preset file, tells the host all 42 values without a gesture, and makes it the active
  // user preset; silent on failure.
  void LoadUserPresetFile(const std::string& path);
  // Makes the named file the active user preset with the present sound as its snapshot.
  void AdoptUserPreset(const std::string& name);
  // Whether the sound parameters still equal the active user preset's snapshot.
  [[nodiscard]] bool IsUserPresetUnchanged() const;

  [[nodiscard]] const std::vector<std::string>& UserPresetPaths() const { return userPresetPaths; }
  [[nodiscard]] const iplug::IPopupMenu& PresetMenu() const { return presetMenu; }
  [[nodiscard]] bool IsUserPresetActive() const { return userPresetActive; }
  [[nodiscard]] const std::string& ActiveUserPresetName() const { return activeUserPresetName; }

  // How long a note stands in the bar's place.
  static constexpr std::chrono::seconds kNoticeDuration{5};

private:
  // The chooser's answer to "Save preset...": written, after a question when it would replace a file.
  void SaveAsChosen(const std::string& chosen);
  void BuildPresetMenu();
  // Sends every parameter's present value to the host as an edit outside a gesture (counted).
  void SendAllValuesToHost();
  void ReapplyFlavorView();
  void ReportSaveFailure(const std::string& path, const std::string& reason);
  // No file chooser could be started (`error` as platform::ChooserUnavailable gives it): the bar says so
  // for a while, and so does standard error.
  void ReportNoChooser(const std::string& program, int error);
  // Wraps a prompt's continuation so that it does nothing once this bar is gone (a layout rebuilt while
  // the prompt was open); the prompt itself never answers an editor whose window closed.
  template <typename... Args>
  [[nodiscard]] std::function<void(Args...)> WhileAlive(std::function<void(Args...)> step) const {
    return [alive = std::weak_ptr<const int>(lifetime), step = std::move(step)](Args... args) {
      if (!alive.expired()) {
        step(args...);
      }
    };
  }
  // The shown text cut with "..." to fit width when it is wider.
  [[nodiscard]] std::string FitText(iplug::IGraphics& g, const iplug::IText& style, const std::string& text,
                                    float width) const;

  Tarragon* plugin; // not owned
  iplug::IPopupMenu presetMenu;
  std::string cachedText;
  std::vector<std::string> userPresetPaths;
  std::string activeUserPresetName;
  std::array<double, fe::kParamCount> userPresetSnapshot{};
  bool userPresetActive = false;
  std::string notice; // shown instead of the bar's content until noticeUntil; empty: none
  std::chrono::steady_clock::time_point noticeUntil{};
  std::shared_ptr<const int> lifetime = std::make_shared<const int>(0); // see WhileAlive
};
