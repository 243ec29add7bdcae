#pragma once

// Which devices, channels, rate and buffer size the standalone program opens, given what the driver
// offers and what the settings ask for. Kept apart from RtAudio so that the fallbacks (a saved device that
// is gone, a channel pair it no longer has, a rate it does not take) are plain functions of plain data.

#include <string>
#include <vector>

#include "framework/app/settings.h"

namespace iplug {

// The driver types the Preferences offer, in the order tried when the saved one cannot be opened.
inline constexpr const char* kDriverTypeNames[] = {"JACK", "PulseAudio", "ALSA"};

struct AudioDeviceInfo {
  std::string name;
  int inputChannels = 0;
  int outputChannels = 0;
  bool isDefaultInput = false;
  bool isDefaultOutput = false;
  std::vector<int> sampleRates;
  int preferredSampleRate = 0;
};

// The rate and buffer size a driver's server runs at, for a driver whose server sets them for every
// client (JACK): there the settings' rate and buffer size are not used.
struct ServerFormat {
  int sampleRate = 0;
  int bufferSize = 0; // frames
};

struct AudioChoice {
  int outputDevice = -1;      // index into the device list; -1: no usable output (nothing can be opened)
  int inputDevice = -1;       // -1: no input (the plug-in hears silence)
  int outputFirstChannel = 0; // counted from 0
  int inputFirstChannel = 0;
  int sampleRate = 48000;
  int bufferSize = 512;
};

// The buffer sizes the Preferences offer.
inline constexpr int kBufferSizes[] = {64, 128, 256, 512, 1024, 2048};

// The saved driver type first (when it is one of `available`), then the others of kDriverTypeNames that
// are available, in that order. Any thread.
[[nodiscard]] std::vector<std::string> DriverTryOrder(const std::string& saved,
                                                      const std::vector<std::string>& available);

// The device for one direction: the saved name when a device of that name has at least `minChannels`
// channels in that direction, else the driver's default device of that direction, else the first with
// enough channels; -1 when none has. Any thread.
[[nodiscard]] int ChooseDevice(const std::vector<AudioDeviceInfo>& devices, const std::string& savedName,
                               bool output, int minChannels);

// The whole choice for one driver's device list (see AudioChoice); a stereo output is required, an input
// pair is optional (one channel is taken as mono). Any thread.
[[nodiscard]] AudioChoice ChooseAudio(const std::vector<AudioDeviceInfo>& devices,
                                      const AudioSettings& saved);

// The first channel of a pair (counted from 0) that fits a device of `deviceChannels` channels, given
// the saved first channel (counted from 1); the first pair when the saved one does not fit. Any thread.
[[nodiscard]] int ChooseFirstChannel(int savedChannel, int deviceChannels);

// The index of the MIDI port with this name, or -1 (also for an empty name). Any thread.
[[nodiscard]] int ChooseMidiPort(const std::vector<std::string>& ports, const std::string& savedName);

} // namespace iplug
