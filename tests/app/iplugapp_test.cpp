/*
 * Tests how IPlugAPP hosts a plug-in it owns, using a probe plug-in that records what reaches it.
 * Prepare passes the stream's sample rate and block size to the plug-in, and ReceiveMidi filters
 * bytes by channel and queues them. ProcessBlock then hands the queued messages over before the
 * audio block runs, along with the connected-input count and the input pointers as given.
 */
#include "framework/app/iplug_app.h"

#include <gtest/gtest.h>
#include <vector>

namespace iplug {
namespace {

class ProbePlugin final : public Plugin {
public:
  // The test below expects kStandaloneHostName to read "standalone".
  ProbePlugin() : Plugin(InstanceInfo{kStandaloneHostName}, MakeConfig()) {}

  static Config MakeConfig() {
    Config c;
    c.nParams = 1;
    c.plugDoesMidiIn = true;
    return c;
  }

  // Each Prepare call is recorded as one (sample rate, block size) pair, so a count of calls can
  // be checked.
  void PrepareProcessing() override { prepared.emplace_back(GetSampleRate(), GetBlockSize()); }
  void QueueMidiMessage(const IMidiMsg& m) override { midi.push_back(m); }
  void ProcessAudioBlock(double** inputs, double** outputs, int frames) override {
    // midiSoFar counts the messages queued before this block runs, which shows whether MIDI
    // arrived ahead of it.
    blocks.push_back({static_cast<int>(midi.size()), NConnectedInputChannels(), frames});
    for (int i = 0; i < frames; ++i) {
      // -1.0 marks a null input pointer, so a test can tell that null reached the plug-in
      // unchanged.
      outputs[0][i] = inputs[0] != nullptr ? inputs[0][i] : -1.0;
      outputs[1][i] = inputs[1] != nullptr ? inputs[1][i] : -1.0;
    }
  }

  struct Block {
    int midiSoFar;
    int inputs;
    int frames;
  };
  std::vector<std::pair<double, int>> prepared;
  std::vector<IMidiMsg> midi;
  std::vector<Block> blocks;
};

struct Fixture {
  // probe is initialised after app because members initialise in declaration order. The cast
  // relies on Plug() returning the ProbePlugin handed in.
  Fixture() : app(std::make_unique<ProbePlugin>()), probe(static_cast<ProbePlugin&>(app.Plug())) {}
  IPlugAPP app;
  ProbePlugin& probe;
};

TEST(IPlugAPP, ConnectsAsHostAndPreparesWithTheStreamsFacts) {
  Fixture f;
  EXPECT_EQ(f.probe.GetHost(), &f.app);
  EXPECT_EQ(f.probe.GetInstanceInfo().hostName, "standalone");
  f.app.Prepare(44100.0, 256);
  ASSERT_EQ(f.probe.prepared.size(), 1u);
  EXPECT_EQ(f.probe.prepared[0], (std::pair<double, int>(44100.0, 256)));
}

TEST(IPlugAPP, MidiReachesTheNextBlockFilteredByChannel) {
  Fixture f;
  struct Case {
    std::vector<unsigned char> bytes;
    int channel;
    bool kept;
  };
  // Channel 0 takes every channel; kept marks the messages the plug-in should receive.
  const Case cases[] = {
      {{0x90, 60, 100}, 0, true},   // all channels
      {{0x93, 62, 90}, 4, true},    // channel 4 is status nibble 3
      {{0x90, 64, 90}, 4, false},   // another channel
      {{0xF0, 1, 2}, 0, false},     // system message
      {{0x40, 1}, 0, false},        // data byte without status
      {{0x80, 60, 0, 1}, 0, false}, // too long for a channel message
      {{0xC0, 5}, 0, true},         // two-byte message
      {{}, 0, false},
  };
  std::vector<IMidiMsg> expected;
  for (const Case& c : cases) {
    f.app.ReceiveMidi(c.bytes.data(), c.bytes.size(), c.channel);
    if (c.kept) {
      // Two-byte messages such as 0xC0 5 are expected with data2 0, and every message with offset
      // 0.
      expected.push_back(
          IMidiMsg{0, c.bytes[0], c.bytes[1], c.bytes.size() > 2 ? c.bytes[2] : std::uint8_t{0}});
    }
  }
  double left[4] = {0.1, 0.2, 0.3, 0.4};
  double outL[4] = {};
  double outR[4] = {};
  double* inputs[2] = {left, left};
  double* outputs[2] = {outL, outR};
  f.app.ProcessBlock(inputs, outputs, 4, 1);
  // This second block gets no new MIDI, so its midiSoFar must equal the first block's.
  f.app.ProcessBlock(inputs, outputs, 4, 1);
  ASSERT_EQ(f.probe.midi.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(f.probe.midi[i].status, expected[i].status);
    EXPECT_EQ(f.probe.midi[i].data1, expected[i].data1);
    EXPECT_EQ(f.probe.midi[i].data2, expected[i].data2);
    EXPECT_EQ(f.probe.midi[i].offset, 0);
  }
  ASSERT_EQ(f.probe.blocks.size(), 2u);
  EXPECT_EQ(f.probe.blocks[0].midiSoFar, static_cast<int>(expected.size())); // all before the first block
  EXPECT_EQ(f.probe.blocks[1].midiSoFar, static_cast<int>(expected.size()));
  EXPECT_EQ(f.probe.blocks[0].inputs, 1);
  EXPECT_EQ(outR[3], 0.4);
}

TEST(IPlugAPP, MidiBeyondTheQueueIsDroppedNotOverwritten) {
  Fixture f;
  // The ten notes past kMidiCapacity must be dropped. data1 = i % 128 keeps each note number valid
  // while still marking the order.
  for (std::size_t i = 0; i < IPlugAPP::kMidiCapacity + 10; ++i) {
    const unsigned char note[3] = {0x90, static_cast<unsigned char>(i % 128), 1};
    f.app.ReceiveMidi(note, 3, 0);
  }
  double out[2][1] = {};
  double* inputs[2] = {nullptr, nullptr};
  double* outputs[2] = {out[0], out[1]};
  f.app.ProcessBlock(inputs, outputs, 1, 0);
  ASSERT_EQ(f.probe.midi.size(), IPlugAPP::kMidiCapacity);
  EXPECT_EQ(f.probe.midi.front().data1, 0);
  // If the oldest notes had been overwritten instead, front().data1 would not be 0.
  EXPECT_EQ(f.probe.midi.back().data1, (IPlugAPP::kMidiCapacity - 1) % 128);
  EXPECT_EQ(f.probe.blocks[0].inputs, 0);
  EXPECT_EQ(out[0][0], -1.0); // null inputs reach the plug-in as null
}

} // namespace
} // namespace iplug
