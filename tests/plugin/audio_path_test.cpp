// The audio path compared sample for sample with the engine driven directly: the reference below calls
// the engine the way the plug-in is meant to, so any difference in order, split point or value shows.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include "plugin/state_chunk.h"
#include "plugin/tarragon.h"
#include "tests/engine/alloc_counter.h"

namespace {

// Sample rate shared by the plug-in under test and every reference engine, so both render at the
// same rate.
constexpr double kRate = 48000;
// Default block size for Prepare and for most measured blocks; Reference raises any prepared
// maximum below 64 to 64.
constexpr int kBlock = 256;

// A reference step: Process renders the next `frames` of the block, and NoteOn and NoteOff reach
// the engine between renders, so a list of steps fixes both the events and the frames where
// rendering splits.
struct Process {
  int frames;
};
struct NoteOn {
  int note;
  int velocity;
};
struct NoteOff {
  int note;
};
using Step = std::variant<Process, NoteOn, NoteOff>;

// What happens at the start of a block before rendering.
struct Prologue {
  // When set, the engine's smoothing is snapped before anything else in the block.
  bool snap = false;
  // When set, the engine is struck once at full strength.
  bool ping = false;
  // Always passed to SetTempo, so every block sets a tempo even when the prologue is default.
  double tempo = 120;
  // PerformStrike is called only for values above zero, so 0 stands for no press.
  double perfStrike = 0;
};

struct Signal {
  std::vector<double> left;
  std::vector<double> right;
};

// Deterministic stereo input built from sums of sines; each seed shifts time by 1000 samples, e.g.
// seed 2 starts at t = 2000, so blocks with different seeds carry different material, and 0 frames
// gives empty channels.
Signal TestSignal(int frames, int seed) {
  Signal s;
  for (int i = 0; i < frames; ++i) {
    const double t = seed * 1000 + i;
    s.left.push_back(0.5 * std::sin(t * 0.05) + 0.3 * std::sin(t * 0.31));
    s.right.push_back(0.4 * std::sin(t * 0.021) - 0.2 * std::sin(t * 0.7));
  }
  return s;
}

class Reference {
public:
  // The prepared maximum is never below 64, e.g. a block size of 16 prepares for 64.
  explicit Reference(int blockSize) { engine.Prepare(kRate, std::max(blockSize, 64)); }
  // An engine that has been sent these values before being prepared, as a running plug-in's engine has.
  Reference(int blockSize, const ParamValues& held) {
    SendValues(held);
    engine.Prepare(kRate, std::max(blockSize, 64));
  }

  // Renders one block: values sent, prologue events, then the steps over the given input; returns L and R.
  Signal Render(const ParamValues& values, const Prologue& prologue, const Signal& in, bool mono,
                const std::vector<Step>& steps) {
    // The order below is values, snap, ping, tempo, performance strike, then the steps; the
    // plug-in's output has to match it sample for sample, so any different order shows as a
    // mismatch.
    SendValues(values);
    if (prologue.snap) {
      engine.SnapSmoothing();
    }
    if (prologue.ping) {
      engine.Strike(1.0);
    }
    engine.SetTempo(prologue.tempo);
    if (prologue.perfStrike > 0) {
      engine.PerformStrike(prologue.perfStrike);
    }
    // The engine works in place on floats, so the doubles are narrowed here and the comparison
    // includes that rounding.
    std::vector<float> left(in.left.begin(), in.left.end());
    std::vector<float> right(in.right.begin(), in.right.end());
    int done = 0;
    for (const Step& step : steps) {
      if (const auto* p = std::get_if<Process>(&step)) {
        // Each Process advances `done`, so consecutive steps render consecutive slices; in mono
        // the right pointer is null and the left buffer is the only channel, and the steps' frames
        // must not add up to more than the input holds.
        engine.Process(left.data() + done, mono ? nullptr : right.data() + done, p->frames, nullptr);
        done += p->frames;
      } else if (const auto* on = std::get_if<NoteOn>(&step)) {
        engine.NoteOn(on->note, on->velocity / 127.0);
      } else if (const auto* off = std::get_if<NoteOff>(&step)) {
        engine.NoteOff(off->note);
      }
    }
    Signal out;
    out.left.assign(left.begin(), left.end());
    // In mono both outputs are copies of the left buffer.
    out.right.assign(mono ? left.begin() : right.begin(), mono ? left.end() : right.end());
    return out;
  }

  // PING and PERF STRIKE are never sent as values; they reach the engine only as the prologue's
  // Strike and PerformStrike calls.
  void SendValues(const ParamValues& values) {
    for (int id = 0; id < fe::kParamCount; ++id) {
      if (id != fe::kParamPing && id != fe::kParamPerfStrike) {
        engine.SetParam(id, values[static_cast<std::size_t>(id)]);
      }
    }
  }

  fe::Engine engine;
};

// Holds the plug-in, a mirror of the values sent to it, and a reference engine, which exists only
// after Prepare.
class AudioPath : public ::testing::Test {
protected:
  // The reference is rebuilt on each call, so it starts from a fresh engine with no values sent;
  // it receives `values` at its next Render.
  void Prepare(int blockSize = kBlock) {
    plugin->SetSampleRateAndBlockSize(kRate, blockSize);
    plugin->PrepareProcessing();
    reference = std::make_unique<Reference>(blockSize);
  }

  // A change from the host's automation, mirrored into the reference's values.
  void Automate(int id, double plain) {
    // Setting the parameter and then notifying with the host as source is the path host automation
    // takes.
    plugin->GetParam(id)->Set(plain);
    plugin->OnParamChange(id, iplug::EParamSource::Host);
    // The mirror stores what the parameter holds after Set, not `plain`, so plug-in and reference
    // receive the same number.
    values[static_cast<std::size_t>(id)] = plugin->GetParam(id)->Value();
  }

  Signal Run(const Signal& in, int frames, int connectedInputs = 2, bool nullInputs = false) {
    Signal out;
    // Outputs start at -1 so a frame the plug-in leaves unwritten shows as a mismatch instead of a
    // matching zero.
    out.left.assign(static_cast<std::size_t>(frames), -1.0);
    out.right.assign(static_cast<std::size_t>(frames), -1.0);
    // The process call takes non-const channel pointers.
    double* inputs[2] = {const_cast<double*>(in.left.data()), const_cast<double*>(in.right.data())};
    double* outputs[2] = {out.left.data(), out.right.data()};
    plugin->SetConnectedInputChannels(connectedInputs);
    // With nullInputs the whole input array is null, not just its channels.
    plugin->ProcessAudioBlock(nullInputs ? nullptr : inputs, outputs, frames);
    return out;
  }

  // One block without events, so that the engine has started rendering before what a case measures.
  void Warm() {
    const Signal in = TestSignal(kBlock, 99);
    // Also checks that plug-in and reference agree on this first block, run with a default
    // prologue.
    ExpectSame(Run(in, kBlock), reference->Render(values, Prologue{}, in, false, {Process{kBlock}}));
  }

  // Comparison is exact with no tolerance, and each ASSERT stops the case at the first differing
  // frame; the right channel is indexed by the left channel's size.
  static void ExpectSame(const Signal& got, const Signal& want) {
    ASSERT_EQ(got.left.size(), want.left.size());
    for (std::size_t i = 0; i < got.left.size(); ++i) {
      ASSERT_EQ(got.left[i], want.left[i]) << "left frame " << i;
      ASSERT_EQ(got.right[i], want.right[i]) << "right frame " << i;
    }
  }

  // A new instance with default values, unprepared.
  void Fresh() {
    // The reference is left as it was; a case calls Prepare after this to get one that matches.
    plugin = std::make_unique<Tarragon>(iplug::InstanceInfo{});
    values = DefaultParamValues();
  }

  std::unique_ptr<Tarragon> plugin = std::make_unique<Tarragon>(iplug::InstanceInfo{});
  std::unique_ptr<Reference> reference;
  ParamValues values = DefaultParamValues();
};

// Values, a PING press and a note queued before preparation must give silent output while
// unprepared and still all arrive in the first prepared block.
TEST_F(AudioPath, UnpreparedBlocksAreSilentAndKeepPendingWork) {
  Automate(fe::kParamFlavor, fe::kFlavorGate);
  Automate(fe::kParamPing, 1);
  plugin->QueueMidiMessage({10, 0x90, 60, 100});
  // Block lengths include 0 and 4096, which is longer than the block size prepared later.
  for (const int frames : {0, 1, 256, 4096}) {
    const Signal in = TestSignal(frames, 1);
    const Signal out = Run(in, frames);
    EXPECT_TRUE(std::all_of(out.left.begin(), out.left.end(), [](double v) { return v == 0.0; })) << frames;
    EXPECT_TRUE(std::all_of(out.right.begin(), out.right.end(), [](double v) { return v == 0.0; })) << frames;
  }
  Prepare();
  const Signal in = TestSignal(kBlock, 2);
  Prologue prologue;
  prologue.ping = true;
  // The note queued at offset 10 splits the first prepared block into 10 + 246 = 256 frames, after
  // the held ping.
  ExpectSame(Run(in, kBlock),
             reference->Render(values, prologue, in, false, {Process{10}, NoteOn{60, 100}, Process{246}}));
}

// A host prepares at setupProcessing, at activation and at deactivation, each time at the same rate and
// block size: only the first builds the engine, and each later one still starts it afresh.
TEST_F(AudioPath, PreparingAgainAtTheSameRateAndBlockSizeBuildsNothing) {
  // Performs one host preparation at the fixture's rate and block size.
  const auto prepareAsTheHostDoes = [this] {
    plugin->SetSampleRateAndBlockSize(kRate, kBlock);
    plugin->PrepareProcessing();
  };
  // Returns the number of allocations the counter saw while `step` ran.
  const auto allocationsOf = [](const auto& step) {
    const fe_test::AllocationCounter counter;
    step();
    return counter.Count();
  };
  // A non-default flavor, so that an engine restarted with the wrong values would differ from the
  // reference.
  Automate(fe::kParamFlavor, fe::kFlavorScream);
  // The first preparation may allocate and is not counted.
  prepareAsTheHostDoes();                                        // setupProcessing
  std::size_t allocations = allocationsOf(prepareAsTheHostDoes); // activation
  // Values are sent before the reference is prepared, as the plug-in's engine received them before
  // its preparations.
  reference = std::make_unique<Reference>(kBlock, values);
  // Checks the activation left an engine that renders like a freshly prepared one.
  Warm();
  allocations += allocationsOf([&] {
    prepareAsTheHostDoes(); // deactivation
    prepareAsTheHostDoes(); // activation
  });
  // Only the preparations after the first are counted, and together they must allocate nothing.
  EXPECT_EQ(allocations, 0u);
  reference = std::make_unique<Reference>(kBlock, values);
  // After the second pair the engine must again match a freshly prepared one.
  Warm();
}

struct MidiCase {
  const char* name;
  std::vector<iplug::IMidiMsg> messages;
  int blockSize; // prepared maximum; blocks longer than it render in chunks
  int frames;
  // The reference steps the block must match, including where rendering splits.
  std::vector<Step> steps;
};

TEST_F(AudioPath, MidiSplitsRenderingAtOffsets) {
  // Note-on at 100 splits 100 + 156; velocity 0 is a note-off; messages on another channel and a
  // note-off for a note not playing still reach the engine; a controller splits without an event;
  // equal offsets keep arrival order after sorting by offset; a negative offset goes to 0 and one
  // past the block to its last frame, 255; in a 600-frame block prepared for 256, offset 300 lands
  // 44 frames into the second chunk, giving 256, 44 + 212, 88; system messages only split.
  const MidiCase cases[] = {
      {"note-on at 100", {{100, 0x90, 60, 100}}, kBlock, 256, {Process{100}, NoteOn{60, 100}, Process{156}}},
      {"velocity 0 releases",
       {{0, 0x90, 64, 90}, {3000, 0x90, 64, 0}},
       4096,
       4096,
       {NoteOn{64, 90}, Process{3000}, NoteOff{64}, Process{1096}}},
      {"note-off",
       {{0, 0x91, 64, 90}, {1000, 0x80, 65, 10}, {3000, 0x80, 64, 0}},
       4096,
       4096,
       {NoteOn{64, 90}, Process{1000}, NoteOff{65}, Process{2000}, NoteOff{64}, Process{1096}}},
      {"controller splits only", {{64, 0xB0, 1, 127}}, kBlock, 256, {Process{64}, Process{192}}},
      {"equal offsets keep arrival order",
       {{30, 0x90, 60, 127}, {30, 0x80, 60, 0}, {5, 0x90, 62, 64}},
       kBlock,
       256,
       {Process{5}, NoteOn{62, 64}, Process{25}, NoteOn{60, 127}, NoteOff{60}, Process{226}}},
      {"negative offset at 0", {{-7, 0x90, 60, 100}}, kBlock, 256, {NoteOn{60, 100}, Process{256}}},
      {"offset beyond the block at its last frame",
       {{300, 0x90, 60, 100}},
       kBlock,
       256,
       {Process{255}, NoteOn{60, 100}, Process{1}}},
      {"carried into the next chunk",
       {{300, 0x90, 60, 100}},
       256,
       600,
       {Process{256}, Process{44}, NoteOn{60, 100}, Process{212}, Process{88}}},
      {"system message ignored", {{20, 0xF8, 0, 0}}, kBlock, 256, {Process{20}, Process{236}}},
  };
  for (const MidiCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Prepare(c.blockSize);
    // These values are automated before Warm, so both sides have them before the measured block.
    Automate(fe::kParamSource, fe::kSourcePlay);
    Automate(fe::kParamMove, 1.0);
    Automate(fe::kParamKeyTrack, 1.0);
    // Warm also starts the engine rendering, so the measured block does not begin from a
    // just-prepared engine.
    Warm();
    for (const auto& m : c.messages) {
      plugin->QueueMidiMessage(m);
    }
    const Signal in = TestSignal(c.frames, 3);
    ExpectSame(Run(in, c.frames), reference->Render(values, Prologue{}, in, false, c.steps));
  }
}

TEST_F(AudioPath, MonoNullAndMissingInputs) {
  struct Case {
    const char* name;
    // The count passed to SetConnectedInputChannels.
    int connected;
    // When set, the plug-in is given a null input array.
    bool nullInputs;
    bool zeroRight;
    // When set, the reference runs mono, on the left channel only.
    bool mono;
    // When set, both expected input channels are zero.
    bool zeroLeft;
  };
  // One connected channel is mono on the left input; none connected is mono on silence; a null
  // input array with two channels connected is stereo on silence.
  const Case cases[] = {
      {"one input channel feeds both outputs", 1, false, false, true, false},
      {"no input connected is silence in", 0, false, false, true, true},
      {"null inputs are silence in", 2, true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Prepare();
    Signal in = TestSignal(kBlock, 4);
    Signal expectedIn = in;
    if (c.zeroLeft) {
      std::fill(expectedIn.left.begin(), expectedIn.left.end(), 0.0);
      std::fill(expectedIn.right.begin(), expectedIn.right.end(), 0.0);
    }
    const Signal out = Run(in, kBlock, c.connected, c.nullInputs);
    ExpectSame(out, reference->Render(values, Prologue{}, expectedIn, c.mono, {Process{kBlock}}));
    if (c.mono) {
      // Mono must give identical left and right outputs.
      EXPECT_EQ(out.left, out.right);
    }
  }
  // A null second channel with two channels connected is a silent right input.
  Fresh();
  Prepare();
  Signal in = TestSignal(kBlock, 5);
  Signal out;
  out.left.resize(kBlock);
  out.right.resize(kBlock);
  // Only the right channel pointer is null.
  double* inputs[2] = {in.left.data(), nullptr};
  double* outputs[2] = {out.left.data(), out.right.data()};
  plugin->SetConnectedInputChannels(2);
  plugin->ProcessAudioBlock(inputs, outputs, kBlock);
  Signal expectedIn = in;
  std::fill(expectedIn.right.begin(), expectedIn.right.end(), 0.0);
  // The expected input keeps the left channel and zeroes only the right.
  ExpectSame(out, reference->Render(values, Prologue{}, expectedIn, false, {Process{kBlock}}));
}

TEST_F(AudioPath, StrikeEdgesReachTheEngineOnce) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, double>> changes; // host automation before the measured block
    // The strikes the measured block's prologue must contain.
    Prologue prologue;
  };
  auto withPing = [] {
    Prologue p;
    p.ping = true;
    return p;
  };
  auto withStrike = [](double v) {
    Prologue p;
    p.perfStrike = v;
    return p;
  };
  // PING strikes on the edge into pressed: 0 to 1, 0.49 to 0.5, and a press released before the
  // block all strike once; for PERF STRIKE the larger of two presses wins, and 0.3 then 0.8
  // without a return to 0 is one press at 0.3.
  const Case cases[] = {
      {"PING 0 -> 1", {{fe::kParamPing, 1}}, withPing()},
      {"PING 0.49 -> 0.5", {{fe::kParamPing, 0.49}, {fe::kParamPing, 0.5}}, withPing()},
      {"PING pressed and released before the block", {{fe::kParamPing, 1}, {fe::kParamPing, 0}}, withPing()},
      {"two PERF STRIKE presses: the larger",
       {{fe::kParamPerfStrike, 0.4}, {fe::kParamPerfStrike, 0}, {fe::kParamPerfStrike, 0.9}},
       withStrike(0.9)},
      {"PERF STRIKE 0.3 -> 0.8 is no press",
       {{fe::kParamPerfStrike, 0.3}, {fe::kParamPerfStrike, 0.8}},
       withStrike(0.3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Prepare();
    // Automated before Warm, so the flavor is not part of the measured change.
    Automate(fe::kParamFlavor, fe::kFlavorGate);
    Warm();
    for (const auto& [id, v] : c.changes) {
      Automate(id, v);
    }
    const Signal in = TestSignal(kBlock, 6);
    // The strike appears only in the prologue of the block that follows the changes.
    ExpectSame(Run(in, kBlock), reference->Render(values, c.prologue, in, false, {Process{kBlock}}));
    // Held values produce nothing further.
    const Signal next = TestSignal(kBlock, 7);
    ExpectSame(Run(next, kBlock), reference->Render(values, Prologue{}, next, false, {Process{kBlock}}));
  }
}

TEST_F(AudioPath, EditorPressEchoedByTheHostStrikesOnce) {
  Prepare();
  // A host that does nothing with the edits, so the echoes below arrive only when the test plays
  // them back.
  struct EchoingHost : iplug::IHost {
    void BeginEdit(int) override {}
    void PerformEdit(int, double) override {}
    void EndEdit(int) override {}
    void LatencyChanged(int) override {}
  } host;
  plugin->SetHost(&host);
  Automate(fe::kParamFlavor, fe::kFlavorGate);
  Warm();
  const auto& ping = *plugin->GetParam(fe::kParamPing);
  const auto& strike = *plugin->GetParam(fe::kParamPerfStrike);
  // Press and release both happen before the next block, as with a quick click in the editor.
  plugin->SendValueFromEditor(fe::kParamPing, 1.0);
  plugin->SendValueFromEditor(fe::kParamPing, 0.0);
  // PERF STRIKE takes a normalized value from the editor; 0.7 is the plain strength the engine
  // must receive.
  plugin->SendValueFromEditor(fe::kParamPerfStrike, strike.ToNormalized(0.7));
  plugin->SendValueFromEditor(fe::kParamPerfStrike, 0.0);
  Prologue first;
  first.ping = true;
  first.perfStrike = 0.7;
  const Signal in = TestSignal(kBlock, 8);
  // The first block strikes once with both the ping and the 0.7 performance strike.
  ExpectSame(Run(in, kBlock), reference->Render(values, first, in, false, {Process{kBlock}}));

  // The host plays the four edits back to the processor in the next blocks.
  plugin->SetParameterFromHostProcessor(fe::kParamPing, 1.0, 0);
  plugin->SetParameterFromHostProcessor(fe::kParamPerfStrike, strike.ToNormalized(0.7), 0);
  const Signal second = TestSignal(kBlock, 9);
  ExpectSame(Run(second, kBlock), reference->Render(values, Prologue{}, second, false, {Process{kBlock}}));
  plugin->SetParameterFromHostProcessor(fe::kParamPing, 0.0, 0);
  plugin->SetParameterFromHostProcessor(fe::kParamPerfStrike, 0.0, 0);
  // After the echoed release PING reads 0, so a later press is a new edge.
  EXPECT_EQ(ping.Value(), 0.0);
  const Signal third = TestSignal(kBlock, 10);
  ExpectSame(Run(third, kBlock), reference->Render(values, Prologue{}, third, false, {Process{kBlock}}));

  // A later press automated by the host itself still strikes.
  plugin->SetParameterFromHostProcessor(fe::kParamPing, 1.0, 0);
  const Signal fourth = TestSignal(kBlock, 11);
  Prologue pressed;
  pressed.ping = true;
  ExpectSame(Run(fourth, kBlock), reference->Render(values, pressed, fourth, false, {Process{kBlock}}));
}

TEST_F(AudioPath, EveryReturnLeavesTheCallersFloatingPointModeAsItWas) {
  // MXCSR flush-to-zero (bit 15) and denormals-are-zero (bit 6).
  constexpr unsigned kFlushBits = (1U << 15) | (1U << 6);
  const unsigned saved = _mm_getcsr();
  const Signal in = TestSignal(kBlock, 13);
  std::vector<double> left(kBlock), right(kBlock);
  double* inputs[2] = {const_cast<double*>(in.left.data()), const_cast<double*>(in.right.data())};
  double* outputs[2] = {left.data(), right.data()};
  double* missingOutput[2] = {left.data(), nullptr};
  struct Case {
    const char* name;
    bool prepared;
    double** outputs;
    int frames;
  };
  // One case for each way out of the process call: unprepared, right output pointer null, zero
  // frames, and a rendered block.
  const Case cases[] = {
      {"unprepared", false, outputs, kBlock},
      {"no output buffer", true, missingOutput, kBlock},
      {"empty block", true, outputs, 0},
      {"rendered block", true, outputs, kBlock},
  };
  // Each case runs once with the flush bits cleared and once with them set by the caller.
  for (const unsigned callerMode : {saved & ~kFlushBits, saved | kFlushBits}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) +
                   ((callerMode & kFlushBits) != 0 ? ", caller flushes" : ", caller does not"));
      Fresh();
      if (c.prepared) {
        Prepare();
      }
      _mm_setcsr(callerMode);
      plugin->ProcessAudioBlock(inputs, c.outputs, c.frames);
      // The mode is read right after the call and restored before the check, so a failing case
      // does not leave the test process in a changed mode.
      const unsigned after = _mm_getcsr();
      _mm_setcsr(saved);
      EXPECT_EQ(after, callerMode);
    }
  }
}

TEST_F(AudioPath, ZeroFrameBlockTakesEventsAndRendersNothing) {
  Prepare();
  Automate(fe::kParamFlavor, fe::kFlavorGate);
  Automate(fe::kParamPing, 1);
  // Snap is requested on the pending events directly, alongside the automated ping.
  plugin->pendingEvents.RequestSnap();
  // A note at offset 3 in a block of zero frames.
  plugin->QueueMidiMessage({3, 0x90, 60, 100});
  const Signal empty = TestSignal(0, 0);
  Run(empty, 0);
  Prologue zero;
  zero.ping = true;
  zero.snap = true;
  // The reference takes the ping and snap without rendering; its empty output is not compared.
  reference->Render(values, zero, empty, false, {});
  const Signal in = TestSignal(kBlock, 12);
  // Ping and snap were consumed by the empty block, but the note lands at offset 3 of the next
  // one: 3 + 253 = 256.
  ExpectSame(Run(in, kBlock),
             reference->Render(values, Prologue{}, in, false, {Process{3}, NoteOn{60, 100}, Process{253}}));
}

TEST_F(AudioPath, HostTempoZeroRunsAt120) {
  // PERF RISE ramps over four beats, so the rendered samples depend on the tempo.
  struct Case {
    double hostTempo;
    double engineTempo;
  };
  // A host tempo of 0 or below runs the engine at 120; a positive tempo reaches it as given.
  for (const Case c : {Case{0, 120}, Case{-5, 120}, Case{90, 90}, Case{120, 120}}) {
    SCOPED_TRACE(c.hostTempo);
    Fresh();
    Prepare();
    Automate(fe::kParamPerfRise, 1);
    plugin->SetTransportTempo(c.hostTempo);
    Prologue p;
    p.tempo = c.engineTempo;
    // Three blocks, so the comparison covers more of the ramp than a single block would.
    for (int block = 0; block < 3; ++block) {
      const Signal in = TestSignal(kBlock, 13 + block);
      ExpectSame(Run(in, kBlock), reference->Render(values, p, in, false, {Process{kBlock}}));
    }
  }
}

TEST_F(AudioPath, LatencyAfterPreparationAndAtTheNextIdleTick) {
  struct LatencyHost : iplug::IHost {
    std::vector<int> reported;
    void BeginEdit(int) override {}
    void PerformEdit(int, double) override {}
    void EndEdit(int) override {}
    void LatencyChanged(int samples) override { reported.push_back(samples); }
    void IdleRequested() override { ++tickRequests; }
    int tickRequests = 0;
  };
  struct Case {
    const char* name;
    int flavor;
    double processing;
    int afterPrepare;
  };
  // After preparation CREAM reports 46 at High and 31 at Med, and CHAOS reports 46 even at Med.
  const Case cases[] = {{"High", fe::kFlavorCream, 1, 46},
                        {"Med", fe::kFlavorCream, 0, 31},
                        {"CHAOS Med", fe::kFlavorChaos, 0, 46}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    LatencyHost host;
    plugin->SetHost(&host);
    Automate(fe::kParamFlavor, c.flavor);
    Automate(fe::kParamProcessing, c.processing);
    Prepare();
    EXPECT_EQ(plugin->GetLatency(), c.afterPrepare);
    // Preparation sets the latency and reports it at once.
    EXPECT_EQ(plugin->ReportedLatency(), c.afterPrepare);
    plugin->OnIdleTick();
    // The host has been told the value exactly once, and the idle tick after preparation adds no
    // second report.
    EXPECT_EQ(host.reported, std::vector<int>{c.afterPrepare});
  }

  // Between preparations a change is reported by the next idle tick, once; the change itself asks the
  // host for that tick (nothing ticks on a timer), and a value that leaves the latency as it was does not.
  Fresh();
  LatencyHost host;
  plugin->SetHost(&host);
  Automate(fe::kParamProcessing, 0);
  Prepare();
  // Baseline, since preparation itself may ask for ticks.
  const int requestsAfterPrepare = host.tickRequests;
  Automate(fe::kParamFlavor, fe::kFlavorChaos);
  // The target changes at once, while the reported latency waits for a tick.
  EXPECT_EQ(plugin->LatencyTarget(), 46);
  // The change asks the host for exactly one tick.
  EXPECT_EQ(host.tickRequests, requestsAfterPrepare + 1);
  Automate(fe::kParamFlavor, fe::kFlavorChaos);
  Automate(fe::kParamProcessing, 1); // CHAOS runs at 4x whatever the setting
  // Neither the repeated flavor nor the processing change moves the target from 46, so neither
  // asks for another tick.
  EXPECT_EQ(host.tickRequests, requestsAfterPrepare + 1);
  // Until a tick runs the host still has only the value reported at preparation.
  EXPECT_EQ(host.reported, std::vector<int>{31});
  plugin->OnIdleTick();
  plugin->OnIdleTick();
  // Two ticks give one report of the new value.
  EXPECT_EQ(host.reported, (std::vector<int>{31, 46}));
  EXPECT_EQ(plugin->GetLatency(), 46);
}

} // namespace
