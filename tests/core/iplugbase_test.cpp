/*
 * Drives Plugin through a Recorder that stands in for both host and editor view, so each test can
 * check the exact order of the calls leaving the core. It covers the editor's gesture path and the
 * dropping of host playback that echoes the editor's own edits on filtered parameters. It also
 * covers host state with the bypass flag appended, bounded preset slots and latency reporting.
 */
#include "framework/core/iplugbase.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using iplug::EParamSource;
using iplug::IByteChunk;

// Records every call that crosses the core's outward interfaces, in order.
struct Recorder : iplug::IHost, iplug::IEditorView {
  // Host hooks, editor-view hooks and the plug-in's own hooks all append here, so one vector holds
  // their relative order.
  std::vector<std::string> calls;
  void BeginEdit(int p) override { calls.push_back("begin " + std::to_string(p)); }
  void PerformEdit(int p, double n) override {
    calls.push_back("perform " + std::to_string(p) + " " + std::to_string(n));
  }
  void EndEdit(int p) override { calls.push_back("end " + std::to_string(p)); }
  void LatencyChanged(int samples) override { calls.push_back("latency " + std::to_string(samples)); }
  void ApplyParamValueToControls(int p, double n) override {
    calls.push_back("controls " + std::to_string(p) + " " + std::to_string(n));
  }
  void ResizeEditor(int, int) override {}
  float GetScreenScale() const override { return 1.0F; }
};

iplug::Config TwoParamConfig() {
  iplug::Config config;
  config.nParams = 2;
  config.nPresets = 1;
  config.plugWidth = 300;
  config.plugHeight = 200;
  return config;
}

// A plug-in whose state is its two values and which logs its hooks into the same recorder.
class TestPlugin : public iplug::Plugin {
public:
  // Both parameters are set to filter host echoes, and the recorder is installed as host before
  // any test makes a call.
  explicit TestPlugin(Recorder& r) : Plugin(iplug::InstanceInfo{}, TwoParamConfig()), rec(r) {
    GetParam(0)->InitSwitch("MOMENT", false);
    GetParam(1)->InitContinuous("LEVEL", 0.5, 0, 1, 0.001);
    SetFiltersHostEchoes(0);
    SetFiltersHostEchoes(1);
    SetHost(&rec);
  }
  void OnParamValueChange(int p) override {
    rec.calls.push_back("value " + std::to_string(p) + " " + std::to_string(GetParam(p)->Value()));
  }
  void OnEditorParamChange(int p, EParamSource s) override {
    rec.calls.push_back("editor " + std::to_string(p) + " " + iplug::ParamSourceName(s));
  }
  // The state is two doubles, 16 bytes. The reader returns the offset after them, or -1 when
  // either read would pass the end.
  bool WriteStateChunk(IByteChunk& chunk) override {
    chunk.PutDouble(GetParam(0)->Value());
    chunk.PutDouble(GetParam(1)->Value());
    return true;
  }
  int ReadStateChunk(const IByteChunk& chunk, int start) override {
    double a = 0;
    double b = 0;
    if (chunk.GetDouble(a, start) < 0 || chunk.GetDouble(b, start + 8) < 0) {
      return -1;
    }
    GetParam(0)->Set(a);
    GetParam(1)->Set(b);
    return start + 16;
  }
  void OnEditorClosed() override { rec.calls.push_back("closed"); }

private:
  Recorder& rec;
};

TEST(PluginBase, EditorValuePassReachesHostHooksAndControlsInOrder) {
  Recorder rec;
  TestPlugin plugin(rec);
  auto* fakeGraphics = reinterpret_cast<iplug::igraphics::IGraphics*>(&rec);
  plugin.AttachEditor(*fakeGraphics, rec);
  // Clearing here drops whatever attaching recorded, so only the calls below are compared.
  rec.calls.clear();

  plugin.BeginEditFromEditor(1);
  plugin.SendValueFromEditor(1, 0.25);
  plugin.EndEditFromEditor(1);
  plugin.SetParameterFromHostController(1, 0.75);
  // Only one "closed" is expected for the two detaches, and pushing values after detaching adds no
  // controls call.
  plugin.DetachEditor();
  plugin.DetachEditor();
  plugin.PushAllParamsToControls();

  // An editor value goes to the host's perform, then to the value and editor hooks tagged UI. A
  // host-controller value goes to the value and editor hooks tagged host, and then to the
  // controls.
  const std::vector<std::string> expected{
      "begin 1",          "perform 1 0.250000", "value 1 0.250000",    "editor 1 UI", "end 1",
      "value 1 0.750000", "editor 1 host",      "controls 1 0.750000", "closed"};
  EXPECT_EQ(rec.calls, expected);
}

TEST(PluginBase, HostPlaybackOfEditorEditsOfAFilteredParameterIsDropped) {
  Recorder rec;
  TestPlugin plugin(rec);
  plugin.SendValueFromEditor(0, 1.0);
  plugin.SendValueFromEditor(0, 0.0);
  rec.calls.clear();

  // The editor sent 1.0 and then 0.0, so playing both back at offsets 0 and 3 matches those edits.
  // The third 1.0 matches nothing pending and is applied. NaN and index 7 are ignored without any
  // call.
  plugin.SetParameterFromHostProcessor(0, 1.0, 0); // played back: dropped
  plugin.SetParameterFromHostProcessor(0, 0.0, 3); // played back: dropped
  plugin.SetParameterFromHostProcessor(0, 1.0, 5); // the host's own automation: applied
  plugin.SetParameterFromHostProcessor(1, 0.3, 0); // never sent by the editor: applied
  plugin.SetParameterFromHostProcessor(1, std::nan(""), 0);
  plugin.SetParameterFromHostProcessor(7, 0.3, 0);

  const std::vector<std::string> expected{"value 0 1.000000", "value 1 0.300000"};
  EXPECT_EQ(rec.calls, expected);
}

TEST(PluginBase, MergedPlaybackDropsOlderEditsToo) {
  Recorder rec;
  TestPlugin plugin(rec);
  plugin.SendValueFromEditor(0, 1.0);
  plugin.SendValueFromEditor(0, 0.0);
  // Consuming 0.0, the newer of the two edits, discards the older 1.0 too, so the next 1.0 counts
  // as the host's own.
  plugin.SetParameterFromHostProcessor(0, 0.0, 0); // the host kept only the last point of the block
  rec.calls.clear();
  plugin.SetParameterFromHostProcessor(0, 1.0, 0);
  EXPECT_EQ(rec.calls, std::vector<std::string>{"value 0 1.000000"});
}

TEST(PluginBase, PlaybackRoundedToSinglePrecisionStillMatches) {
  Recorder rec;
  TestPlugin plugin(rec);
  plugin.SendValueFromEditor(1, 0.7);
  rec.calls.clear();
  // The float-rounded 0.7 still matches the sent edit and is dropped. The second copy finds
  // nothing pending and is applied, which makes one call in all.
  plugin.SetParameterFromHostProcessor(1, static_cast<float>(0.7), 0);
  plugin.SetParameterFromHostProcessor(1, static_cast<float>(0.7), 0);
  EXPECT_EQ(rec.calls.size(), 1U);
}

TEST(PluginBase, HostStateAppendsBypassAndRestores) {
  Recorder rec;
  TestPlugin plugin(rec);
  plugin.GetParam(1)->Set(0.125);
  plugin.SetBypassed(true);
  IByteChunk saved;
  ASSERT_TRUE(plugin.WriteHostState(saved));
  // 16 bytes of plug-in state plus four for the bypass flag make 20.
  ASSERT_EQ(saved.Size(), 20);

  Recorder rec2;
  TestPlugin other(rec2);
  ASSERT_TRUE(other.ReadHostState(saved));
  EXPECT_EQ(other.GetParam(1)->Value(), 0.125);
  EXPECT_TRUE(other.GetBypassed());

  IByteChunk tooShort;
  tooShort.PutDouble(1.0);
  // One double fails the state reader, and the value restored earlier stays.
  EXPECT_FALSE(other.ReadHostState(tooShort));
  EXPECT_EQ(other.GetParam(1)->Value(), 0.125);
}

TEST(PluginBase, PresetSlotsAreBoundedAndRecallThroughTheStateReader) {
  Recorder rec;
  TestPlugin plugin(rec);
  IByteChunk chunk;
  chunk.PutDouble(1.0);
  chunk.PutDouble(0.9);
  EXPECT_TRUE(plugin.MakePresetFromChunk("Loud", chunk));
  // The config allows one preset, so a second slot is refused. The 0.9 checked below arrives
  // through ReadStateChunk.
  EXPECT_FALSE(plugin.MakePresetFromChunk("Extra", chunk));
  ASSERT_EQ(plugin.NPresets(), 1);
  EXPECT_EQ(plugin.GetPreset(0)->name, "Loud");
  EXPECT_TRUE(plugin.RestorePreset(0));
  EXPECT_FALSE(plugin.RestorePreset(1));
  EXPECT_EQ(plugin.GetParam(1)->Value(), 0.9);
}

TEST(PluginBase, LatencyGoesToTheHost) {
  Recorder rec;
  TestPlugin plugin(rec);
  plugin.SetLatency(46);
  EXPECT_EQ(plugin.GetLatency(), 46);
  // The latency report is the recorder's only call.
  EXPECT_EQ(rec.calls, std::vector<std::string>{"latency 46"});
}

} // namespace
