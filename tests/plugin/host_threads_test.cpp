// The plug-in used from a host's threads at once: the audio thread renders blocks with MIDI while the UI
// thread turns knobs, switches flavors and the host saves and restores the state. Under ThreadSanitizer
// (label "threads") this shows any unsynchronised sharing between them; here it checks the output stays
// finite and the last restored state is the one the plug-in reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "plugin/state_chunk.h"
#include "plugin/tarragon.h"

namespace {

constexpr int kBlock = 128;
constexpr int kBlocks = 400;
constexpr int kEdits = 400;

TEST(HostThreads, AudioRendersWhileTheUiEditsSavesAndRestores) {
  Tarragon plugin{iplug::InstanceInfo{}};
  plugin.SetSampleRateAndBlockSize(48000.0, kBlock);
  plugin.PrepareProcessing();
  iplug::IByteChunk restored;
  ASSERT_TRUE(plugin.WriteStateChunk(restored));

  std::atomic<bool> allFinite{true};
  std::thread audio([&] {
    std::vector<double> left(kBlock), right(kBlock), outLeft(kBlock), outRight(kBlock);
    double* inputs[2] = {left.data(), right.data()};
    double* outputs[2] = {outLeft.data(), outRight.data()};
    for (int block = 0; block < kBlocks; ++block) {
      for (int i = 0; i < kBlock; ++i) {
        left[static_cast<std::size_t>(i)] = 0.5 * std::sin(0.05 * (block * kBlock + i));
        right[static_cast<std::size_t>(i)] = left[static_cast<std::size_t>(i)];
      }
      plugin.QueueMidiMessage({block % kBlock, static_cast<std::uint8_t>(block % 2 ? 0x80 : 0x90), 60, 100});
      plugin.SetParameterFromHostProcessor(fe::kParamMix, (block % 10) / 10.0, 0);
      plugin.SetConnectedInputChannels(2);
      plugin.ProcessAudioBlock(inputs, outputs, kBlock);
      const bool finite =
          std::all_of(outLeft.begin(), outLeft.end(), [](double v) { return std::isfinite(v); }) &&
          std::all_of(outRight.begin(), outRight.end(), [](double v) { return std::isfinite(v); });
      if (!finite) {
        allFinite = false;
      }
    }
  });

  for (int edit = 0; edit < kEdits; ++edit) {
    plugin.SendParameterValueFromUI(fe::kParamCutoff, (edit % 20) / 20.0);
    plugin.SendParameterValueFromUI(fe::kParamFlavor, (edit % 11) / 10.0);
    plugin.OnIdleTick();
    if (edit % 50 == 0) {
      iplug::IByteChunk saved;
      ASSERT_TRUE(plugin.WriteStateChunk(saved));
      ASSERT_EQ(plugin.ReadStateChunk(saved, 0), saved.Size());
      plugin.OnStateRestored();
      restored = saved;
    }
  }
  audio.join();

  EXPECT_TRUE(allFinite);
  ASSERT_EQ(plugin.ReadStateChunk(restored, 0), restored.Size());
  iplug::IByteChunk after;
  ASSERT_TRUE(plugin.WriteStateChunk(after));
  EXPECT_EQ(after.Size(), restored.Size());
  EXPECT_TRUE(std::equal(after.GetData(), after.GetData() + after.Size(), restored.GetData()));
}

} // namespace
