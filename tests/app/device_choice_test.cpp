/*
 * Tests how saved audio and MIDI settings are matched against a list of devices, drivers and
 * ports: saved choices are kept while they still fit, otherwise the defaults and then the first
 * fit are taken.
 */
#include "framework/app/device_choice.h"

#include <gtest/gtest.h>

namespace iplug {
namespace {

// Index 0 is the only default input and index 2 the only default output; index 3 has a single
// output channel, so it has no stereo pair.
std::vector<AudioDeviceInfo> FakeDevices() {
  return {
      {"Mic", 1, 0, true, false, {44100, 48000}, 48000},
      {"Card", 8, 8, false, false, {44100, 48000, 96000}, 44100},
      {"Default Out", 2, 2, false, true, {48000}, 48000},
      {"Mono Out", 0, 1, false, false, {48000}, 48000},
  };
}

TEST(DeviceChoice, SavedDevicesChannelsAndRateAreKeptWhenPresent) {
  AudioSettings saved;
  saved.outputDevice = "Card";
  saved.inputDevice = "Card";
  saved.outputChannel = 7;
  saved.inputChannel = 3;
  saved.sampleRate = 96000;
  saved.bufferSize = 256;
  const AudioChoice c = ChooseAudio(FakeDevices(), saved);
  EXPECT_EQ(c.outputDevice, 1);
  EXPECT_EQ(c.inputDevice, 1);
  // Saved channels count from 1 and the chosen first channel from 0: saved 7 gives 6, saved 3
  // gives 2.
  EXPECT_EQ(c.outputFirstChannel, 6);
  EXPECT_EQ(c.inputFirstChannel, 2);
  EXPECT_EQ(c.sampleRate, 96000);
  EXPECT_EQ(c.bufferSize, 256);
}

TEST(DeviceChoice, GoneOrUnfitDevicesFallBackToTheDefaultsThenTheFirstFit) {
  AudioSettings saved;
  saved.outputDevice = "Mono Out"; // present but cannot play a stereo pair
  saved.inputDevice = "Unplugged";
  saved.outputChannel = 2; // the pair 2-3 does not exist on a two-channel device
  saved.sampleRate = 96000;
  saved.bufferSize = 333;
  const AudioChoice c = ChooseAudio(FakeDevices(), saved);
  // Mono Out is passed over for its single channel, so the default output, index 2, is taken; it
  // offers only 48000, so the saved 96000 gives way to its preferred rate.
  EXPECT_EQ(c.outputDevice, 2);
  EXPECT_EQ(c.inputDevice, 0); // the default input
  EXPECT_EQ(c.outputFirstChannel, 0);
  EXPECT_EQ(c.sampleRate, 48000); // the device's preferred rate
  EXPECT_EQ(c.bufferSize, 512);

  std::vector<AudioDeviceInfo> noDefaults = FakeDevices();
  for (auto& d : noDefaults) {
    d.isDefaultInput = d.isDefaultOutput = false;
  }
  // With no defaults, the first device with two outputs is Card, because Mic has none, and the
  // first with one input is Mic.
  EXPECT_EQ(ChooseDevice(noDefaults, "", true, 2), 1);
  EXPECT_EQ(ChooseDevice(noDefaults, "", false, 1), 0);
}

TEST(DeviceChoice, NothingToPlayOnMeansNoOutputAndNoInputIsAllowed) {
  const std::vector<AudioDeviceInfo> onlyMic = {{"Mic", 1, 0, true, false, {48000}, 48000}};
  EXPECT_EQ(ChooseAudio(onlyMic, AudioSettings{}).outputDevice, -1);
  EXPECT_EQ(ChooseAudio({}, AudioSettings{}).outputDevice, -1);

  const std::vector<AudioDeviceInfo> outOnly = {{"Out", 0, 2, false, true, {}, 0}};
  const AudioChoice c = ChooseAudio(outOnly, AudioSettings{});
  EXPECT_EQ(c.outputDevice, 0);
  EXPECT_EQ(c.inputDevice, -1);
  EXPECT_EQ(c.sampleRate, 48000); // no rate list: the saved rate is asked for
}

TEST(DeviceChoice, RateFallsBackToPreferredThenCommonThenFirst) {
  struct Case {
    std::vector<int> rates;
    int preferred;
    int expected;
  };
  const Case cases[] = {
      {{44100, 96000}, 96000, 96000}, {{22050, 44100}, 0, 44100}, {{22050, 32000}, 0, 22050}};
  for (const Case& c : cases) {
    const std::vector<AudioDeviceInfo> devices = {{"Out", 0, 2, false, true, c.rates, c.preferred}};
    EXPECT_EQ(ChooseAudio(devices, AudioSettings{}).sampleRate, c.expected);
  }
}

TEST(DeviceChoice, DriverOrderStartsWithTheSavedTypeWhenItIsAvailable) {
  using V = std::vector<std::string>;
  EXPECT_EQ(DriverTryOrder("ALSA", V{"JACK", "PulseAudio", "ALSA"}), (V{"ALSA", "JACK", "PulseAudio"}));
  // With the saved type absent, the expected order puts JACK ahead of ALSA rather than keeping the
  // given order.
  EXPECT_EQ(DriverTryOrder("ASIO", V{"ALSA", "JACK"}), (V{"JACK", "ALSA"}));
  EXPECT_EQ(DriverTryOrder("PulseAudio", V{"JACK"}), (V{"JACK"}));
}

TEST(DeviceChoice, MidiPortByExactNameOnly) {
  const std::vector<std::string> ports = {"Keys", "Keys 2"};
  EXPECT_EQ(ChooseMidiPort(ports, "Keys 2"), 1);
  // Names match case-sensitively, and an empty saved name matches nothing.
  EXPECT_EQ(ChooseMidiPort(ports, "keys"), -1);
  EXPECT_EQ(ChooseMidiPort(ports, ""), -1);
}

} // namespace
} // namespace iplug
