/*
 * Turns a driver's device list and the saved settings into device indices, first channels, a
 * sample rate and a buffer size, with a fallback at each step when the saved value does not fit.
 * ChooseAudio looks for an output device with at least two channels and an input device with at
 * least one, then takes each first channel from its own device and the rate from the output device
 * only. The buffer size is checked against kBufferSizes alone. None of these functions keeps any
 * state.
 */
#include "framework/app/device_choice.h"

#include <algorithm>

namespace iplug {

namespace {

int ChannelsOf(const AudioDeviceInfo& device, bool output) {
  return output ? device.outputChannels : device.inputChannels;
}

// The order is: the saved rate when it is listed or nothing is listed, then the device's preferred
// rate, then 48000, then 44100, then the first listed rate. For example, saved 96000 on a device
// listing {44100, 88200} with no preferred rate gives 44100.
int ChooseSampleRate(const AudioDeviceInfo& device, int saved) {
  const auto& rates = device.sampleRates;
  if (rates.empty() || std::find(rates.begin(), rates.end(), saved) != rates.end()) {
    return saved; // a device that lists no rates is asked for the saved one
  }
  if (device.preferredSampleRate > 0 &&
      std::find(rates.begin(), rates.end(), device.preferredSampleRate) != rates.end()) {
    return device.preferredSampleRate;
  }
  for (const int common : {48000, 44100}) {
    if (std::find(rates.begin(), rates.end(), common) != rates.end()) {
      return common;
    }
  }
  return rates.front();
}

} // namespace

std::vector<std::string> DriverTryOrder(const std::string& saved, const std::vector<std::string>& available) {
  std::vector<std::string> order;
  const auto isAvailable = [&](const std::string& name) {
    return std::find(available.begin(), available.end(), name) != available.end();
  };
  if (isAvailable(saved)) {
    order.push_back(saved);
  }
  for (const char* name : kDriverTypeNames) {
    // The comparison is between strings, and it skips the saved name so that it appears at most
    // once; it is already first when it is available.
    if (name != saved && isAvailable(name)) {
      order.emplace_back(name);
    }
  }
  return order;
}

int ChooseDevice(const std::vector<AudioDeviceInfo>& devices, const std::string& savedName, bool output,
                 int minChannels) {
  const int count = static_cast<int>(devices.size());
  const auto usable = [&](int i) {
    return ChannelsOf(devices[static_cast<std::size_t>(i)], output) >= minChannels;
  };
  // An empty saved name skips this search, and so does a saved device with too few channels; both
  // go on to the default device.
  for (int i = 0; i < count && !savedName.empty(); ++i) {
    if (devices[static_cast<std::size_t>(i)].name == savedName && usable(i)) {
      return i;
    }
  }
  for (int i = 0; i < count; ++i) {
    const AudioDeviceInfo& d = devices[static_cast<std::size_t>(i)];
    if ((output ? d.isDefaultOutput : d.isDefaultInput) && usable(i)) {
      return i;
    }
  }
  for (int i = 0; i < count; ++i) {
    if (usable(i)) {
      return i;
    }
  }
  return -1;
}

int ChooseFirstChannel(int savedChannel, int deviceChannels) {
  // The saved value counts from 1. Saved 3 on a 4-channel device gives 2 (channels 2 and 3). Saved
  // 4 gives 3, which needs a fifth channel, so the result is 0. Saved 0 gives -1, which also
  // becomes 0.
  const int first = savedChannel - 1;
  return first >= 0 && first + 2 <= deviceChannels ? first : 0;
}

AudioChoice ChooseAudio(const std::vector<AudioDeviceInfo>& devices, const AudioSettings& saved) {
  AudioChoice choice;
  choice.outputDevice = ChooseDevice(devices, saved.outputDevice, true, 2);
  choice.inputDevice = ChooseDevice(devices, saved.inputDevice, false, 1);
  // Without a usable output device, the rate and the output channel keep AudioChoice's defaults.
  if (choice.outputDevice >= 0) {
    const AudioDeviceInfo& out = devices[static_cast<std::size_t>(choice.outputDevice)];
    choice.outputFirstChannel = ChooseFirstChannel(saved.outputChannel, out.outputChannels);
    choice.sampleRate = ChooseSampleRate(out, saved.sampleRate);
  }
  if (choice.inputDevice >= 0) {
    const AudioDeviceInfo& in = devices[static_cast<std::size_t>(choice.inputDevice)];
    choice.inputFirstChannel = ChooseFirstChannel(saved.inputChannel, in.inputChannels);
  }
  const bool offered =
      std::find(std::begin(kBufferSizes), std::end(kBufferSizes), saved.bufferSize) != std::end(kBufferSizes);
  // A saved size that is not offered, such as 300, becomes 512.
  choice.bufferSize = offered ? saved.bufferSize : 512;
  return choice;
}

int ChooseMidiPort(const std::vector<std::string>& ports, const std::string& savedName) {
  if (savedName.empty()) {
    return -1;
  }
  const auto it = std::find(ports.begin(), ports.end(), savedName);
  // With duplicate names, the first match wins.
  return it == ports.end() ? -1 : static_cast<int>(it - ports.begin());
}

} // namespace iplug
