#pragma once

// The Preferences dialog: driver type, input and output devices with their channel pairs, sample rate
// and buffer size, MIDI input and output devices and channels; OK, Apply and Cancel. It edits a copy of
// the settings and hands it out on Apply and OK. A window of the layer, run modally (timers keep firing).

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/device_choice.h"
#include "framework/app/settings.h"
#include "framework/platform/window_system.h"
#include "framework/prompt/message_prompt.h"

namespace iplug {

// Where the dialog learns what it can offer.
struct DeviceCatalog {
  std::function<std::vector<std::string>()> driverTypes;
  std::function<std::vector<AudioDeviceInfo>(const std::string&)> audioDevices;
  std::function<std::vector<std::string>(const std::string&)> midiInputs;
  std::function<std::vector<std::string>(const std::string&)> midiOutputs;
  // The rate and buffer size a driver type's server runs at when it sets them (JACK): the dialog shows
  // those instead of a choice that would not be used. Null, or none for a driver type: the choices.
  std::function<std::optional<ServerFormat>(const std::string&)> serverFormat;
};

// The items of a channel choice for a device of `channels` channels: "1-2", "3-4", ... (a lone last
// channel of an input is offered as mono "5"); firstChannels receives each item's first channel counted
// from 1. Any thread.
[[nodiscard]] std::vector<std::string> ChannelPairItems(int channels, bool allowMono,
                                                        std::vector<int>& firstChannels);

// What the sample rate or the buffer size choice shows: its items, the one selected, and whether the user
// may choose (not where the driver's server sets the value for every client).
struct FormatChoice {
  std::vector<std::string> items;
  int selected = 0;
  bool choosable = true;
};

// The buffer sizes offered with the saved one selected (512 when it is not among them), or the size
// `server` runs at. Any thread.
[[nodiscard]] FormatChoice BufferSizeChoice(int saved, const std::optional<ServerFormat>& server);
// The rates the output device takes (common rates when it names none, or there is no device) with the one
// that would open selected, or the rate `server` runs at. Any thread.
[[nodiscard]] FormatChoice SampleRateChoice(const AudioDeviceInfo* output, const AudioSettings& saved,
                                            const std::optional<ServerFormat>& server);

// Hands settings chosen on OK or Apply out; returns what the user must be told when they could not be
// kept (empty when all went well).
using ApplySettings = std::function<std::string(const AppSettings&)>;

// Shows the dialog over `owner` (the main window, or null) and returns when it is closed (OK, Cancel, its
// close button, or the loop quitting). When apply has something to tell, a message window (shown by
// `messages`) says it and OK leaves the dialog open. UI thread.
void RunPreferencesDialog(platform::WindowSystem& system, const platform::TopLevel* owner,
                          const AppSettings& current, const DeviceCatalog& catalog,
                          const ApplySettings& apply,
                          const platform::MessageCommand& messages = platform::ZenityMessageCommand);

// Shows the About box (the lines given, and OK) and returns when it is closed. UI thread.
void RunAboutDialog(platform::WindowSystem& system, const platform::TopLevel* owner,
                    const std::vector<std::string>& lines);

} // namespace iplug
