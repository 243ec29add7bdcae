/*
 * Builds the Preferences and About dialogs as small modal windows drawn with the graphics layer.
 * DialogRun owns the window, its background and the done flag that the modal loop polls.
 * PreferencesForm lays out labelled choice rows over a working copy of the settings, and rebuilds
 * the dependent rows whenever the driver or a device changes. RunPreferencesDialog adds OK, Apply
 * and Cancel buttons and passes the form's settings to the caller's apply function. The free
 * helpers turn channel counts, saved values and a server's fixed format into choice lists.
 */
#include "framework/app/preferences_dialog.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "framework/app/app_controls.h"
#include "framework/graphics/editor_window.h"
#include "framework/graphics/igraphics.h"
#include "framework/graphics/stock_controls.h"

namespace iplug {

using namespace igraphics;

namespace {

constexpr int kDialogWidth = 470;
constexpr float kRowHeight = 30.f;
constexpr float kMargin = 14.f;
constexpr float kLabelWidth = 150.f;
constexpr IColor kDialogBackground{255, 244, 244, 240};
constexpr const char* kOwnPort = "(own port)";
constexpr const char* kNoPort = "(none)";

// Maps a saved value to a row, so a value no longer offered selects the fallback row instead.
int IndexOf(const std::vector<std::string>& items, const std::string& text, int fallback) {
  const auto it = std::find(items.begin(), items.end(), text);
  return it == items.end() ? fallback : static_cast<int>(it - items.begin());
}

// The only item of a row whose value a server fixes: 48000 gives "48000 (set by the server)".
std::string ServerSetItem(int value) {
  return std::to_string(value) + " (set by the server)";
}

// Item 0 is "All" and items 1 to 16 are the channels, so the row index is the channel number the
// settings store, with 0 meaning all.
std::vector<std::string> ChannelItems() {
  std::vector<std::string> items = {"All"};
  for (int c = 1; c <= 16; ++c) {
    items.push_back(std::to_string(c));
  }
  return items;
}

// Fills the window with a background and lets the layer's modal loop run until `done`.
class DialogRun {
public:
  // Return runs `accept`, the dialog's OK (null: it closes the dialog); Escape closes it, as Cancel does.
  DialogRun(platform::WindowSystem& system, const platform::TopLevel* owner, int height, const char* title,
            std::function<void()> accept = nullptr)
      : mSystem(system), mGraphics(nullptr, kDialogWidth, height) {
    // An empty text control the size of the whole dialog paints the kDialogBackground fill,
    // attached before any other control.
    mGraphics.AttachControl(
        new ITextControl(IRECT{0.f, 0.f, static_cast<float>(kDialogWidth), static_cast<float>(height)}, "",
                         IText(), kDialogBackground));
    EditorWindow::Options options;
    options.kind = platform::WindowKind::Dialog;
    options.title = title;
    options.owner = owner;
    // Closing the window only sets the flag; the modal loop in Run sees it and returns.
    options.onClose = [this] { mDone = true; };
    // Return calls accept when one was given, so Preferences applies on Return while About just
    // closes. Keys other than Return and Escape return false and stay unhandled.
    options.onUnusedKey = [this, accept = std::move(accept)](int key) {
      if (key == vk::kReturn && accept) {
        accept();
      } else if (key == vk::kReturn || key == vk::kEscape) {
        Close();
      } else {
        return false;
      }
      return true;
    };
    mWindow = EditorWindow::Open(mGraphics, system, options);
  }

  IGraphics& Graphics() { return mGraphics; }
  void Close() { mDone = true; }

  void Run() {
    // If the window failed to open, Run returns at once and the dialog is never shown.
    if (!mWindow) {
      return;
    }
    mWindow->Show();
    // Only the dialog takes input while it runs: the main window and the editor wait for it.
    const platform::ModalScope modal(&mWindow->GetWindow());
    (void)mSystem.Loop().RunModal([this] { return mDone; });
    // Hidden here; the EditorWindow itself goes when the DialogRun goes out of scope.
    mWindow->Hide();
  }

private:
  platform::WindowSystem& mSystem;
  IGraphics mGraphics;
  std::unique_ptr<EditorWindow> mWindow;
  bool mDone = false;
};

class PreferencesForm {
public:
  PreferencesForm(IGraphics& g, const AppSettings& current, const DeviceCatalog& catalog)
      : mSettings(current), mCatalog(catalog) {
    // y advances one row per heading or choice, so the order of these calls fixes both the layout
    // and the row count that Height assumes.
    float y = kMargin;
    AddHeading(g, "Audio", y);
    // A new driver type makes the chosen devices meaningless, so they are cleared before
    // RefreshDriver rebuilds every list for that driver.
    mDriver = AddChoice(g, "Driver type", y, [this](int i) {
      mSettings.audio.driverType = mDriver->GetItems()[static_cast<std::size_t>(i)];
      mSettings.audio.inputDevice.clear();
      mSettings.audio.outputDevice.clear();
      RefreshDriver();
    });
    mInputDevice = AddChoice(g, "Input device", y, [this](int i) {
      mSettings.audio.inputDevice = mInputDevice->GetItems()[static_cast<std::size_t>(i)];
      RefreshChannels();
    });
    mInputChannels = AddChoice(g, "Input channels", y, [this](int i) {
      // The row maps through mInputFirst to the first channel of its pair: the row "3-4" stores 3.
      mSettings.audio.inputChannel = mInputFirst[static_cast<std::size_t>(i)];
    });
    mOutputDevice = AddChoice(g, "Output device", y, [this](int i) {
      mSettings.audio.outputDevice = mOutputDevice->GetItems()[static_cast<std::size_t>(i)];
      RefreshChannels();
    });
    mOutputChannels = AddChoice(g, "Output channels", y, [this](int i) {
      mSettings.audio.outputChannel = mOutputFirst[static_cast<std::size_t>(i)];
    });
    mSampleRate = AddChoice(g, "Sample rate", y, [this](int i) {
      mSettings.audio.sampleRate = std::stoi(mSampleRate->GetItems()[static_cast<std::size_t>(i)]);
    });
    mBufferSize =
        AddChoice(g, "Buffer size", y, [this](int i) { mSettings.audio.bufferSize = kBufferSizes[i]; });
    y += 8.f;
    AddHeading(g, "MIDI", y);
    mMidiIn = AddChoice(g, "MIDI input device", y, [this](int i) {
      // Row 0 is kOwnPort and stores an empty device name; any other row stores the port's name.
      mSettings.midi.inputDevice = i == 0 ? std::string() : mMidiIn->GetItems()[static_cast<std::size_t>(i)];
    });
    mMidiInChannel =
        AddChoice(g, "MIDI input channel", y, [this](int i) { mSettings.midi.inputChannel = i; });
    // Row 0 is kNoPort, stored as an empty name.
    mMidiOut = AddChoice(g, "MIDI output device", y, [this](int i) {
      mSettings.midi.outputDevice =
          i == 0 ? std::string() : mMidiOut->GetItems()[static_cast<std::size_t>(i)];
    });
    mMidiOutChannel =
        AddChoice(g, "MIDI output channel", y, [this](int i) { mSettings.midi.outputChannel = i; });
    // The buttons sit 10 below the last row, the same gap that Height reserves.
    mButtonsTop = y + 10.f;

    // The channel lists never change, so the saved number is the selection index itself.
    mMidiInChannel->SetItems(ChannelItems(), mSettings.midi.inputChannel);
    mMidiOutChannel->SetItems(ChannelItems(), mSettings.midi.outputChannel);
    const std::vector<std::string> drivers = mCatalog.driverTypes();
    // A saved driver that is not listed falls back to the first type, and the selected text is
    // copied back so the settings name a listed driver. When nothing is selected, the saved name
    // stays.
    mDriver->SetItems(drivers, IndexOf(drivers, mSettings.audio.driverType, 0));
    if (mDriver->GetSelected() >= 0) {
      mSettings.audio.driverType = mDriver->GetSelectedText();
    }
    // Fills every remaining row from the catalog for that driver.
    RefreshDriver();
  }

  float ButtonsTop() const { return mButtonsTop; }
  const AppSettings& Settings() const { return mSettings; }

  // Two margins, 13 rows (2 headings and 11 choices), the 8 gap before MIDI, the 10 gap before the
  // buttons, and the button row: 28 + 390 + 18 + 30 = 466.
  static float Height() { return kMargin * 2.f + 13.f * kRowHeight + 8.f + 10.f + kRowHeight; }

private:
  static void AddHeading(IGraphics& g, const char* text, float& y) {
    // The box is 6 shorter than its row, which leaves a gap between rows.
    g.AttachControl(new ITextControl(IRECT{kMargin, y, kDialogWidth - kMargin, y + kRowHeight - 6.f}, text,
                                     IText(15.f, COLOR_BLACK, "Roboto-Regular", EAlign::Near)));
    y += kRowHeight;
  }

  static IAppChoiceControl* AddChoice(IGraphics& g, const char* label, float& y,
                                      std::function<void(int)> onChoose) {
    // The label spans x = 24 to 164 and the choice spans 164 to the right margin at 456.
    g.AttachControl(new ITextControl(IRECT{kMargin + 10.f, y, kMargin + kLabelWidth, y + kRowHeight - 6.f},
                                     label, IText(13.f, COLOR_BLACK, nullptr, EAlign::Near)));
    auto* choice = new IAppChoiceControl(
        IRECT{kMargin + kLabelWidth, y, kDialogWidth - kMargin, y + kRowHeight - 6.f}, std::move(onChoose));
    g.AttachControl(choice);
    y += kRowHeight;
    return choice;
  }

  void RefreshDriver() {
    const std::string& driver = mSettings.audio.driverType;
    // The devices and the server format are read again on every driver change. A catalog without
    // serverFormat means no driver fixes the format.
    mDevices = mCatalog.audioDevices(driver);
    mServer = mCatalog.serverFormat ? mCatalog.serverFormat(driver) : std::nullopt;
    // A server that sets the buffer size for every client is shown as it runs; the saved size stays for
    // the driver types that use it.
    Show(*mBufferSize, BufferSizeChoice(mSettings.audio.bufferSize, mServer));
    // Inputs need at least one channel. Outputs need two, because output channels are offered only
    // as whole pairs.
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    for (const AudioDeviceInfo& d : mDevices) {
      if (d.inputChannels > 0) {
        inputs.push_back(d.name);
      }
      if (d.outputChannels >= 2) {
        outputs.push_back(d.name);
      }
    }
    // The device that would open now is the one shown when the saved one is gone.
    const AudioChoice choice = ChooseAudio(mDevices, mSettings.audio);
    const auto nameAt = [this](int i) {
      return i >= 0 ? mDevices[static_cast<std::size_t>(i)].name : std::string();
    };
    // An empty name (ChooseAudio gave index -1), or a device missing from the filtered list,
    // selects the first item.
    mInputDevice->SetItems(inputs, IndexOf(inputs, nameAt(choice.inputDevice), 0));
    mOutputDevice->SetItems(outputs, IndexOf(outputs, nameAt(choice.outputDevice), 0));
    mSettings.audio.inputDevice = mInputDevice->GetSelectedText();
    mSettings.audio.outputDevice = mOutputDevice->GetSelectedText();

    // Row 0 of each MIDI list means no external port, which matches the index-0 checks in the
    // constructor's handlers.
    std::vector<std::string> midiIns = {kOwnPort};
    for (const std::string& port : mCatalog.midiInputs(driver)) {
      midiIns.push_back(port);
    }
    mMidiIn->SetItems(midiIns, IndexOf(midiIns, mSettings.midi.inputDevice, 0));
    std::vector<std::string> midiOuts = {kNoPort};
    for (const std::string& port : mCatalog.midiOutputs(driver)) {
      midiOuts.push_back(port);
    }
    mMidiOut->SetItems(midiOuts, IndexOf(midiOuts, mSettings.midi.outputDevice, 0));
    // Channels and rate depend on the devices just chosen, so they refresh last.
    RefreshChannels();
  }

  // Null when the current driver lists no device of that name.
  const AudioDeviceInfo* Find(const std::string& name) const {
    const auto it = std::find_if(mDevices.begin(), mDevices.end(),
                                 [&](const AudioDeviceInfo& d) { return d.name == name; });
    return it == mDevices.end() ? nullptr : &*it;
  }

  void RefreshChannels() {
    const AudioDeviceInfo* in = Find(mSettings.audio.inputDevice);
    const AudioDeviceInfo* out = Find(mSettings.audio.outputDevice);
    // fill rebuilds one channel row and writes the selected first channel back to saved. A saved
    // channel that is no longer offered falls back to row 0, and an empty list leaves saved
    // untouched.
    const auto fill = [](IAppChoiceControl& control, std::vector<int>& firsts, int channels, bool mono,
                         int& saved) {
      const std::vector<std::string> items = ChannelPairItems(channels, mono, firsts);
      const auto it = std::find(firsts.begin(), firsts.end(), saved);
      control.SetItems(items, it == firsts.end() ? 0 : static_cast<int>(it - firsts.begin()));
      if (!firsts.empty()) {
        saved = firsts[static_cast<std::size_t>(control.GetSelected())];
      }
    };
    // Inputs may offer a lone last channel; outputs offer whole pairs only.
    fill(*mInputChannels, mInputFirst, in ? in->inputChannels : 0, true, mSettings.audio.inputChannel);
    fill(*mOutputChannels, mOutputFirst, out ? out->outputChannels : 0, false, mSettings.audio.outputChannel);

    // The rate list follows the output device, unless a server fixes the rate.
    const FormatChoice rates = SampleRateChoice(out, mSettings.audio, mServer);
    Show(*mSampleRate, rates);
    // Only a choosable row holds a plain number to parse. Under a server-fixed rate, the saved
    // rate is kept.
    if (rates.choosable) {
      mSettings.audio.sampleRate = std::stoi(mSampleRate->GetSelectedText());
    }
  }

  // Puts a FormatChoice into a row and disables the row when the value is not the user's to
  // choose.
  static void Show(IAppChoiceControl& control, const FormatChoice& choice) {
    control.SetItems(choice.items, choice.selected);
    control.SetDisabled(!choice.choosable);
  }

  AppSettings mSettings;
  const DeviceCatalog& mCatalog;
  std::vector<AudioDeviceInfo> mDevices;
  std::optional<ServerFormat> mServer; // the driver's server sets the rate and buffer size
  std::vector<int> mInputFirst;
  std::vector<int> mOutputFirst;
  IAppChoiceControl* mDriver = nullptr;
  IAppChoiceControl* mInputDevice = nullptr;
  IAppChoiceControl* mInputChannels = nullptr;
  IAppChoiceControl* mOutputDevice = nullptr;
  IAppChoiceControl* mOutputChannels = nullptr;
  IAppChoiceControl* mSampleRate = nullptr;
  IAppChoiceControl* mBufferSize = nullptr;
  IAppChoiceControl* mMidiIn = nullptr;
  IAppChoiceControl* mMidiInChannel = nullptr;
  IAppChoiceControl* mMidiOut = nullptr;
  IAppChoiceControl* mMidiOutChannel = nullptr;
  float mButtonsTop = 0.f;
};

} // namespace

// Pairs run 1-2, 3-4 and so on up to the last whole pair, and with allowMono an odd count adds its
// last channel alone. For example, 5 channels give "1-2", "3-4", "5" with firsts 1, 3, 5; without
// mono they give just the two pairs. A count below 2 without mono gives an empty list.
std::vector<std::string> ChannelPairItems(int channels, bool allowMono, std::vector<int>& firstChannels) {
  std::vector<std::string> items;
  firstChannels.clear();
  for (int first = 1; first + 1 <= channels; first += 2) {
    items.push_back(std::to_string(first) + "-" + std::to_string(first + 1));
    firstChannels.push_back(first);
  }
  if (allowMono && channels % 2 == 1) {
    items.push_back(std::to_string(channels));
    firstChannels.push_back(channels);
  }
  return items;
}

FormatChoice BufferSizeChoice(int saved, const std::optional<ServerFormat>& server) {
  if (server) {
    // A server-fixed size is the only item, shown disabled; the saved size is not touched, so
    // other drivers still use it.
    return {{ServerSetItem(server->bufferSize)}, 0, false};
  }
  std::vector<std::string> sizes;
  for (const int size : kBufferSizes) {
    sizes.push_back(std::to_string(size));
  }
  // A saved size that is not in kBufferSizes selects index 3.
  const int selected = IndexOf(sizes, std::to_string(saved), 3);
  return {std::move(sizes), selected, true};
}

FormatChoice SampleRateChoice(const AudioDeviceInfo* output, const AudioSettings& saved,
                              const std::optional<ServerFormat>& server) {
  if (server) {
    return {{ServerSetItem(server->sampleRate)}, 0, false};
  }
  std::vector<std::string> rates;
  if (output != nullptr) {
    for (const int rate : output->sampleRates) {
      rates.push_back(std::to_string(rate));
    }
  }
  // With no output device, or one that lists no rates, the row falls back to four common rates.
  if (rates.empty()) {
    rates = {"44100", "48000", "88200", "96000"};
  }
  // With a device, the rate ChooseAudio gives for that single device is selected; without one, the
  // saved rate is looked up. A rate that is not listed selects the first item.
  const int rate = output ? ChooseAudio({*output}, saved).sampleRate : saved.sampleRate;
  const int selected = IndexOf(rates, std::to_string(rate), 0);
  return {std::move(rates), selected, true};
}

void RunPreferencesDialog(platform::WindowSystem& system, const platform::TopLevel* owner,
                          const AppSettings& current, const DeviceCatalog& catalog,
                          const ApplySettings& apply, const platform::MessageCommand& messages) {
  const int height = static_cast<int>(PreferencesForm::Height());
  std::function<void()> ok; // set once the form stands
  // accept captures ok by reference, so Return runs whatever ok holds when pressed; ok is assigned
  // below, before Run starts taking input.
  DialogRun dialog(system, owner, height, "Preferences", [&ok] { ok(); });
  dialog.Graphics().SetMessageBoxCommand(messages);
  PreferencesForm form(dialog.Graphics(), current, catalog);
  // True when the settings were kept; else the user hears why, over the dialog.
  const auto applyAndTell = [&] {
    // apply returns an empty text when the settings were kept, and otherwise the problem to show.
    const std::string problem = apply(form.Settings());
    if (!problem.empty()) {
      (void)dialog.Graphics().ShowMessageBox(problem, "Preferences", EMsgBoxType::OK);
    }
    return problem.empty();
  };
  const float top = form.ButtonsTop();
  const float w = 80.f;
  const float right = kDialogWidth - kMargin;
  // The three buttons span 3 * 80 + 20 = 260 pixels ending at the right margin: OK at 196 to 276,
  // Apply at 286 to 366 and Cancel at 376 to 456.
  const IRECT row{right - 3.f * w - 20.f, top, right, top + kRowHeight - 6.f};
  ok = [&] {
    // Settings that could not be kept leave the dialog open: closing would look like a save.
    if (applyAndTell()) {
      dialog.Close();
    }
  };
  dialog.Graphics().AttachControl(
      new IAppButtonControl(IRECT{row.L, row.T, row.L + w, row.B}, "OK", [&ok] { ok(); }));
  dialog.Graphics().AttachControl(new IAppButtonControl(
      IRECT{row.L + w + 10.f, row.T, row.L + 2.f * w + 10.f, row.B}, "Apply", [&] { (void)applyAndTell(); }));
  // Cancel closes without applying; anything already applied with Apply stays applied.
  dialog.Graphics().AttachControl(
      new IAppButtonControl(IRECT{right - w, row.T, right, row.B}, "Cancel", [&] { dialog.Close(); }));
  dialog.Run();
}

void RunAboutDialog(platform::WindowSystem& system, const platform::TopLevel* owner,
                    const std::vector<std::string>& lines) {
  // One row per line plus one for the OK button, with two margins and the 10 gap: three lines give
  // 28 + 120 + 10 = 158.
  const float height = kMargin * 2.f + static_cast<float>(lines.size() + 1) * kRowHeight + 10.f;
  DialogRun dialog(system, owner, static_cast<int>(height), "About");
  float y = kMargin;
  for (const std::string& line : lines) {
    dialog.Graphics().AttachControl(
        new ITextControl(IRECT{kMargin, y, kDialogWidth - kMargin, y + kRowHeight - 6.f}, line.c_str(),
                         IText(14.f, COLOR_BLACK)));
    y += kRowHeight;
  }
  // Centres the 80-wide OK button on x = 235, 10 below the last line.
  const float mid = kDialogWidth / 2.f;
  dialog.Graphics().AttachControl(new IAppButtonControl(
      IRECT{mid - 40.f, y + 10.f, mid + 40.f, y + 10.f + kRowHeight - 6.f}, "OK", [&] { dialog.Close(); }));
  dialog.Run();
}

} // namespace iplug
