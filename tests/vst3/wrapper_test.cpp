// The VST3 wrapper driven directly, with the probe plug-in behind it: what the host sends must reach the
// plug-in at the right place, and what the plug-in says must reach the host once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "framework/vst3/iplug_vst3.h"
#include "framework/vst3/utf16.h"
#include "probe_plugin.h"
#include "test_host.h"

namespace {

using namespace vst3test;
using iplug::IParam;
using probe::ProbePlugin;

// Sample rate handed to every wrapped instance in setupProcessing and to the directly run
// reference probe, so both sides compute with the same rate.
constexpr double kRate = 48000.0;

// One wrapped probe, initialised and connected to a component handler, released at the end of the test.
struct Wrapped {
  // Members are built in declaration order (host, handler, wrapper, probe), so `probe` can bind to
  // the plug-in the wrapper already owns through GetPlugin, and the host exists before initialize
  // receives its address.
  explicit Wrapped(RunLoop* loop = nullptr)
      : host(loop), wrapper(new iplug::IPlugVST3(std::make_unique<ProbePlugin>())),
        probe(static_cast<ProbePlugin&>(wrapper->GetPlugin())) {
    // A failed initialize or setComponentHandler is recorded as a test failure, but the object is
    // still built and the test body goes on with it.
    EXPECT_EQ(wrapper->initialize(&host), kResultOk);
    EXPECT_EQ(wrapper->setComponentHandler(&handler), kResultOk);
  }
  // The destructor body runs before any member is destroyed, so host and handler are still alive
  // while terminate runs; release then drops the one reference the wrapper holds after
  // construction (addRef answers 2 in the interface test).
  ~Wrapped() {
    wrapper->terminate();
    wrapper->release();
  }
  Wrapped(const Wrapped&) = delete;
  Wrapped& operator=(const Wrapped&) = delete;

  // Follows the host's order: setup, then activate, then start processing. An ASSERT failure here
  // returns only from this helper, so the caller's test keeps running.
  void start(int32 sampleSize, int32 maxBlock) {
    ProcessSetup setup{kRealtime, sampleSize, maxBlock, kRate};
    ASSERT_EQ(wrapper->setupProcessing(setup), kResultOk);
    ASSERT_EQ(wrapper->setActive(1), kResultOk);
    ASSERT_EQ(wrapper->setProcessing(1), kResultOk);
  }

  // The bypass parameter's id comes right after the probe's own parameters, and the MIDI
  // controller parameters follow it. For example, controllerId(0) is kProbeParamCount + 1 and
  // controllerId(7) is kProbeParamCount + 8; 128 is channel aftertouch and 129 is pitch bend, as
  // the mapping checks show.
  [[nodiscard]] ParamID bypassId() const { return probe::kProbeParamCount; }
  [[nodiscard]] ParamID controllerId(int controller) const {
    return static_cast<ParamID>(probe::kProbeParamCount + 1 + controller);
  }

  HostApplication host;
  ComponentHandler handler;
  iplug::IPlugVST3* wrapper;
  ProbePlugin& probe;
};

// Rounding through float and back gives a double that a 32-bit buffer stores exactly. For example,
// channel 1 at frame 0 gives float(sin(1) * 0.5), about 0.4207.
double TestSignal(int channel, int frame) {
  // Values a float holds exactly, so that 32- and 64-bit runs see the same input.
  return static_cast<float>(std::sin(0.05 * frame + channel) * 0.5);
}

// Each case runs the wrapper and a bare probe on the same input and compares their outputs sample
// by sample.
TEST(Vst3Wrapper, ProcessesLikeThePluginRunDirectlyIn32And64Bits) {
  struct Case {
    const char* name;
    bool doubles;
    int32 maxBlock;
    int32 numSamples;
    int inputChannels; // 2 stereo, 1 mono arrangement, 0 input bus deactivated
    std::vector<int> expectedBlocks;
  };
  // With maxBlock 64, a 150-sample block reaches the plug-in as 64 + 64 + 22. An empty block still
  // makes one call with 0 frames.
  const Case cases[] = {
      {"32-bit stereo", false, 256, 200, 2, {200}},
      {"64-bit stereo", true, 256, 200, 2, {200}},
      {"32-bit, longer than announced", false, 64, 150, 2, {64, 64, 22}},
      {"64-bit, longer than announced", true, 64, 150, 2, {64, 64, 22}},
      {"64-bit mono input", true, 256, 100, 1, {100}},
      {"32-bit input bus off", false, 256, 100, 0, {100}},
      {"empty block", true, 256, 0, 2, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh instance per case keeps bus layout and block history from leaking between cases.
    Wrapped w;
    // The bus layout is changed before start, while processing is not yet set up.
    if (c.inputChannels == 1) {
      SpeakerArrangement in = SpeakerArr::kMono;
      SpeakerArrangement out = SpeakerArr::kStereo;
      ASSERT_EQ(w.wrapper->setBusArrangements(&in, 1, &out, 1), kResultTrue);
    }
    if (c.inputChannels == 0) {
      ASSERT_EQ(w.wrapper->activateBus(kAudio, kInput, 0, 0), kResultOk);
    }
    w.start(c.doubles ? kSample64 : kSample32, c.maxBlock);
    // Clears sizes the probe recorded during start, so only this process call is compared.
    w.probe.blockSizes.clear();

    Block block(c.numSamples, c.doubles);
    // Both channels are filled even for the mono and bus-off cases; the reference feeds only the
    // connected channels, so the wrapper must ignore the rest.
    for (int ch = 0; ch < 2; ++ch) {
      for (int32 i = 0; i < c.numSamples; ++i) {
        block.setInput(ch, i, TestSignal(ch, i));
      }
    }
    ASSERT_EQ(w.wrapper->process(block.data()), kResultOk);
    EXPECT_EQ(w.probe.blockSizes, c.expectedBlocks);
    EXPECT_EQ(w.probe.NConnectedInputChannels(), c.inputChannels);

    ProbePlugin reference;
    reference.SetSampleRateAndBlockSize(kRate, c.maxBlock);
    reference.SetConnectedInputChannels(c.inputChannels);
    reference.PrepareProcessing();
    // At least one element, so data() points into real storage even for the empty block.
    const auto n = static_cast<std::size_t>(std::max(c.numSamples, 1));
    std::vector<double> in[2] = {std::vector<double>(n, 0.0), std::vector<double>(n, 0.0)};
    std::vector<double> out[2] = {std::vector<double>(n, 0.0), std::vector<double>(n, 0.0)};
    for (int ch = 0; ch < c.inputChannels; ++ch) {
      for (int32 i = 0; i < c.numSamples; ++i) {
        in[ch][static_cast<std::size_t>(i)] = TestSignal(ch, i);
      }
    }
    double* inPtrs[2] = {in[0].data(), in[1].data()};
    double* outPtrs[2] = {out[0].data(), out[1].data()};
    reference.ProcessAudioBlock(inPtrs, outPtrs, c.numSamples);
    // 64-bit runs must match exactly; 32-bit output is rounded to float, which allows differences
    // up to 1e-6.
    const double tolerance = c.doubles ? 0.0 : 1e-6;
    for (int ch = 0; ch < 2; ++ch) {
      for (int32 i = 0; i < c.numSamples; ++i) {
        // Stops at the first mismatch and reports the channel and frame.
        ASSERT_NEAR(block.output(ch, i), out[ch][static_cast<std::size_t>(i)], tolerance) << ch << " " << i;
      }
    }
  }
}

TEST(Vst3Wrapper, ProcessesInPlaceWhenTheHostGivesOneBufferForInputAndOutput) {
  Wrapped w;
  w.start(kSample64, 128);
  std::vector<double> left(128), right(128);
  for (int i = 0; i < 128; ++i) {
    left[static_cast<std::size_t>(i)] = TestSignal(0, i);
    right[static_cast<std::size_t>(i)] = TestSignal(1, i);
  }
  // The result of a second instance using separate input and output buffers is the reference for
  // the in-place run.
  Block separate(128, true);
  for (int i = 0; i < 128; ++i) {
    separate.setInput(0, i, TestSignal(0, i));
    separate.setInput(1, i, TestSignal(1, i));
  }
  Wrapped other;
  other.start(kSample64, 128);
  ASSERT_EQ(other.wrapper->process(separate.data()), kResultOk);

  // The same bus record serves as both input and output, so the plug-in reads and writes the same
  // arrays.
  double* channels[2] = {left.data(), right.data()};
  AudioBusBuffers bus{};
  bus.numChannels = 2;
  bus.channelBuffers64 = channels;
  ProcessData data{};
  data.symbolicSampleSize = kSample64;
  data.numSamples = 128;
  data.numInputs = 1;
  data.numOutputs = 1;
  data.inputs = &bus;
  data.outputs = &bus;
  ASSERT_EQ(w.wrapper->process(data), kResultOk);
  for (int i = 0; i < 128; ++i) {
    // Exact equality: working in place must not change a single sample.
    ASSERT_EQ(left[static_cast<std::size_t>(i)], separate.output(0, i));
    ASSERT_EQ(right[static_cast<std::size_t>(i)], separate.output(1, i));
  }
}

struct Point {
  ParamID id;
  int32 offset;
  double value;
};

// Defaulted equality lets case tables compare whole message lists, including the frame each
// message arrives at.
struct Midi {
  int status;
  int data1;
  int data2;
  long long frame;
  bool operator==(const Midi&) const = default;
};

// gtest uses this overload to print Midi values in failure messages, with the status byte in hex.
void PrintTo(const Midi& m, std::ostream* os) {
  *os << std::hex << "{0x" << m.status << std::dec << ' ' << m.data1 << ' ' << m.data2 << " @" << m.frame
      << '}';
}

// Copies the probe's recorded MIDI into comparable values, in the order received.
std::vector<Midi> Received(const ProbePlugin& p) {
  std::vector<Midi> out;
  for (const auto& m : p.midi) {
    out.push_back(Midi{m.message.status, m.message.data1, m.message.data2, m.frame});
  }
  return out;
}

// Controller values map onto 0–127: 0.5 gives 64 and 1.0 gives 127. Pitch bend is split into two
// 7-bit bytes, low byte first: 1.0 gives 127/127, 0.5 gives 0/64 and 0.0 gives 0/0.
TEST(Vst3Wrapper, ParameterChangesReachThePluginAndMidiControllersBecomeMessagesAtTheirOffsets) {
  // Ids are relative: cc + 7 is controller 7, cc + 128 is aftertouch and cc + 129 is pitch bend.
  const ParamID cc = probe::kProbeParamCount + 1; // controller 0
  const ParamID bypass = probe::kProbeParamCount;
  struct Case {
    const char* name;
    std::vector<Point> points;
    double cutoffNorm; // expected normalised CUTOFF afterwards
    bool bypassed;
    std::vector<Midi> midi;
  };
  // The expected value for cases that must leave CUTOFF untouched.
  const double start = ProbePlugin().GetParam(probe::kCutoff)->GetDefaultNormalized();
  const Case cases[] = {
      {"last point of a plug-in parameter wins",
       {{probe::kCutoff, 5, 0.2}, {probe::kCutoff, 40, 0.7}},
       0.7,
       false,
       {}},
      {"value that is not a number is ignored", {{probe::kCutoff, 0, std::nan("")}}, start, false, {}},
      {"unknown id is ignored", {{9999, 0, 1.0}}, start, false, {}},
      {"bypass", {{bypass, 3, 1.0}}, start, true, {}},
      {"every point of a controller, in order",
       {{cc + 7, 10, 0.5}, {cc + 7, 30, 1.0}},
       start,
       false,
       {{0xB0, 7, 64, 10}, {0xB0, 7, 127, 30}}},
      {"aftertouch and pitch bend",
       {{cc + 128, 2, 0.5}, {cc + 129, 4, 1.0}, {cc + 129, 6, 0.5}, {cc + 129, 8, 0.0}},
       start,
       false,
       {{0xD0, 64, 0, 2}, {0xE0, 127, 127, 4}, {0xE0, 0, 64, 6}, {0xE0, 0, 0, 8}}},
      {"offsets outside the block are clamped into it",
       {{cc + 1, -4, 0.0}, {cc + 1, 500, 1.0}},
       start,
       false,
       {{0xB0, 1, 0, 0}, {0xB0, 1, 127, 63}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Wrapped w;
    w.start(kSample32, 64);
    // Lives on the stack; process reads it only through the pointer set below.
    ParamChanges changes;
    for (const Point& p : c.points) {
      changes.add(p.id, p.offset, p.value);
    }
    Block block(64, false);
    block.data().inputParameterChanges = &changes;
    ASSERT_EQ(w.wrapper->process(block.data()), kResultOk);
    // The 1e-9 tolerance allows for rounding on the way to the plug-in parameter and back to a
    // normalised value.
    EXPECT_NEAR(w.probe.GetParam(probe::kCutoff)->GetNormalized(), c.cutoffNorm, 1e-9);
    EXPECT_EQ(w.probe.GetBypassed(), c.bypassed);
    EXPECT_EQ(Received(w.probe), c.midi);
  }
}

// Velocity scales onto 0–127 (0.5 gives 64). A tiny velocity of 0.001 still gives 1, so the note
// stays a note-on, and velocity 0 keeps status 0x90. The note-off's channel 3 appears in the
// status as 0x83, and offsets -5 and 1000 are clamped to 0 and 63 in a 64-frame block.
TEST(Vst3Wrapper, NoteEventsBecomeMidiMessagesAtTheirOffsets) {
  // Field order of NoteOnEvent here is channel, pitch, tuning, velocity, length, note id.
  auto noteOn = [](int32 offset, int16 pitch, float velocity, int16 channel = 0) {
    Event e{};
    e.sampleOffset = offset;
    e.type = Event::kNoteOnEvent;
    e.noteOn = NoteOnEvent{channel, pitch, 0.0f, velocity, 0, -1};
    return e;
  };
  Event noteOff{};
  noteOff.sampleOffset = 20;
  noteOff.type = Event::kNoteOffEvent;
  noteOff.noteOff = NoteOffEvent{3, 61, 0.0f, -1, 0.0f};
  Event pressure{};
  pressure.sampleOffset = 30;
  pressure.type = Event::kPolyPressureEvent;
  pressure.polyPressure = PolyPressureEvent{0, 62, 1.0f, -1};
  // Same note as the others but on event bus 1, which the wrapper must drop.
  Event otherBus = noteOn(5, 64, 1.0f);
  otherBus.busIndex = 1;
  Event data{};
  data.type = Event::kDataEvent;

  struct Case {
    const char* name;
    std::vector<Event> events;
    std::vector<Midi> midi;
  };
  const Case cases[] = {
      {"note-on velocity scaled to 0-127", {noteOn(10, 60, 0.5f)}, {{0x90, 60, 64, 10}}},
      {"a soft note-on stays a note-on", {noteOn(11, 60, 0.001f)}, {{0x90, 60, 1, 11}}},
      {"note-on with velocity 0", {noteOn(12, 60, 0.0f)}, {{0x90, 60, 0, 12}}},
      {"note-off keeps its channel", {noteOff}, {{0x83, 61, 0, 20}}},
      {"poly pressure", {pressure}, {{0xA0, 62, 127, 30}}},
      {"offsets clamped into the block",
       {noteOn(-5, 60, 1.0f), noteOn(1000, 61, 1.0f)},
       {{0x90, 60, 127, 0}, {0x90, 61, 127, 63}}},
      {"other buses and other events are ignored", {otherBus, data}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Wrapped w;
    w.start(kSample32, 64);
    EventList events;
    // Copies the case's events; the list is handed over only as the process data's input event
    // pointer.
    events.events = c.events;
    Block block(64, false);
    block.data().inputEvents = &events;
    ASSERT_EQ(w.wrapper->process(block.data()), kResultOk);
    EXPECT_EQ(Received(w.probe), c.midi);
  }
}

// The probe's tempo stays 0 unless a context is present and its state carries kTempoValid.
TEST(Vst3Wrapper, UsesTheHostTempoOnlyWhenMarkedValid) {
  struct Case {
    bool withContext;
    uint32 state;
    double expected;
  };
  // The context always carries tempo 93, so only the state flag decides.
  for (const Case& c :
       {Case{false, 0, 0.0}, Case{true, 0, 0.0}, Case{true, ProcessContext::kTempoValid, 93.0}}) {
    Wrapped w;
    w.start(kSample32, 64);
    ProcessContext context{};
    context.state = c.state;
    context.tempo = 93.0;
    Block block(64, false);
    block.data().processContext = c.withContext ? &context : nullptr;
    ASSERT_EQ(w.wrapper->process(block.data()), kResultOk);
    EXPECT_EQ(w.probe.GetTempo(), c.expected);
  }
  Wrapped w;
  EXPECT_EQ(w.wrapper->getProcessContextRequirements(), IProcessContextRequirements::kNeedTempo);
}

TEST(Vst3Wrapper, TellsTheHostOfEachRealLatencyChangeOnce) {
  // With the host's run loop the plug-in's request wakes it through a watched descriptor (the wrapper sets
  // no timer); without one, the controller's UI-thread entry points run the idle work that was asked for,
  // at most every 20 ms.
  for (const bool withRunLoop : {true, false}) {
    SCOPED_TRACE(withRunLoop ? "run loop" : "entry points");
    // The loop exists even when it is not offered, so the table checks below hold in both modes:
    // no descriptor and no timer without it.
    RunLoop loop;
    Wrapped w(withRunLoop ? &loop : nullptr);
    // With the loop, the wrapper registers exactly one descriptor during initialize.
    EXPECT_EQ(loop.descriptors.size(), withRunLoop ? 1u : 0u);
    EXPECT_TRUE(loop.timers.empty());
    w.start(kSample32, 64);
    EXPECT_EQ(w.wrapper->getLatencySamples(), 0u);
    // Two idles per step show that one request yields one restart and that a repeated wake-up adds
    // none. Without the loop, each idle sleeps 25 ms, more than the 20 ms interval, before calling
    // an entry point.
    auto idle = [&] {
      if (withRunLoop) {
        loop.fireTimers();
        (void)loop.dispatchReadyDescriptors();
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        (void)w.wrapper->getParamNormalized(0);
      }
    };
    const IParam& latency = *w.probe.GetParam(probe::kLatency);
    struct Step {
      double samples;
      std::size_t restarts;
    };
    // Counts are cumulative: setting 10 twice gives one restart, 20 gives the second, and 0 gives
    // the third, because an unchanged latency is not reported.
    for (const Step& s : {Step{10, 1}, Step{10, 1}, Step{20, 2}, Step{20, 2}, Step{0, 3}}) {
      ASSERT_EQ(w.wrapper->setParamNormalized(probe::kLatency, latency.ToNormalized(s.samples)), kResultOk);
      idle();
      idle();
      EXPECT_EQ(w.handler.restarts.size(), s.restarts) << s.samples;
      EXPECT_EQ(w.wrapper->getLatencySamples(), static_cast<uint32>(s.samples));
    }
    // Each restart carries only the latency flag.
    for (const int32 flags : w.handler.restarts) {
      EXPECT_EQ(flags, kLatencyChanged);
    }
    // A change the host reads on its own (after re-activation) needs no restart.
    ASSERT_EQ(w.wrapper->setParamNormalized(probe::kLatency, latency.ToNormalized(30)), kResultOk);
    ASSERT_EQ(w.wrapper->setActive(0), kResultOk);
    ASSERT_EQ(w.wrapper->setActive(1), kResultOk);
    EXPECT_EQ(w.wrapper->getLatencySamples(), 30u);
    idle();
    // Reactivating reports the new latency directly, so the count stays at 3.
    EXPECT_EQ(w.handler.restarts.size(), 3u);
    // The descriptor is not readable when nothing was asked, so no handler runs.
    EXPECT_EQ(loop.dispatchReadyDescriptors(), 0) << "nothing asked, nothing wakes the host";
    w.wrapper->terminate();
    // After terminate both loop tables are empty again.
    EXPECT_TRUE(loop.timers.empty());
    EXPECT_TRUE(loop.descriptors.empty());
  }
}

TEST(Vst3Wrapper, WhileBypassedPassesTheInputDelayedByTheLatency) {
  for (const bool doubles : {false, true}) {
    SCOPED_TRACE(doubles ? "64-bit" : "32-bit");
    Wrapped w;
    const IParam& latency = *w.probe.GetParam(probe::kLatency);
    // Latency is set before start, so the delay line is sized for 5 samples when processing
    // begins.
    ASSERT_EQ(w.wrapper->setParamNormalized(probe::kLatency, latency.ToNormalized(5)), kResultOk);
    w.start(doubles ? kSample64 : kSample32, 64);
    ASSERT_EQ(w.probe.GetLatency(), 5);

    // One block processed, then bypass: the dry signal continues where the first block's input left off.
    auto run = [&](int first, bool bypass) {
      ParamChanges changes;
      changes.add(w.bypassId(), 0, bypass ? 1.0 : 0.0);
      Block block(64, doubles);
      for (int ch = 0; ch < 2; ++ch) {
        for (int i = 0; i < 64; ++i) {
          block.setInput(ch, i, TestSignal(ch, first + i));
        }
      }
      block.data().inputParameterChanges = &changes;
      EXPECT_EQ(w.wrapper->process(block.data()), kResultOk);
      std::vector<double> out;
      for (int ch = 0; ch < 2; ++ch) {
        for (int i = 0; i < 64; ++i) {
          out.push_back(block.output(ch, i));
        }
      }
      return out;
    };
    const auto processed = run(0, false);
    // Frame 10 of the processed block, channel 0, is compared with what a 5-sample delayed dry
    // signal would give, which shows this block was not simply passed through.
    EXPECT_NE(processed[10], TestSignal(0, 5));
    // The delayed dry signal at frame i is input frame 64 + i - 5. For example, i = 0 gives frame
    // 59, which the previous block supplied, so the delay carries across blocks.
    const auto bypassed = run(64, true);
    for (int ch = 0; ch < 2; ++ch) {
      for (int i = 0; i < 64; ++i) {
        // Index ch * 64 + i because run stores channel 0's 64 frames first, then channel 1's.
        ASSERT_NEAR(bypassed[static_cast<std::size_t>(ch * 64 + i)], TestSignal(ch, 64 + i - 5), 1e-7)
            << ch << i;
      }
    }
    // The host still reads the bypass parameter as on after the block applied it.
    EXPECT_EQ(w.wrapper->getParamNormalized(w.bypassId()), 1.0);
  }
}

// Whatever maximum is announced, the plug-in's block size is at most kMaxPieceFrames, and longer
// blocks are cut into pieces of that size.
TEST(Vst3Wrapper, SizesItsBuffersForTheLongestPieceWhateverMaximumTheHostAnnounces) {
  constexpr int kPiece = iplug::IPlugVST3::kMaxPieceFrames;
  struct Case {
    int32 announced;
    int32 frames;
    std::vector<int> expectedBlocks;
  };
  // Announcing the int32 maximum must not size buffers for it; 2 * kPiece + 100 frames arrive as
  // kPiece, kPiece, 100.
  const Case cases[] = {
      {kPiece, kPiece, {kPiece}},
      {kPiece + 1, kPiece + 1, {kPiece, 1}},
      {0x7FFFFFFF, 2 * kPiece + 100, {kPiece, kPiece, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.announced);
    Wrapped w;
    w.start(kSample32, c.announced);
    EXPECT_EQ(w.probe.GetBlockSize(), std::min(c.announced, kPiece));
    w.probe.blockSizes.clear();
    Block block(c.frames, false);
    for (int ch = 0; ch < 2; ++ch) {
      for (int32 i = 0; i < c.frames; ++i) {
        block.setInput(ch, i, TestSignal(ch, i));
      }
    }
    ASSERT_EQ(w.wrapper->process(block.data()), kResultOk);
    EXPECT_EQ(w.probe.blockSizes, c.expectedBlocks);
    // The last frame was written, not left at the zero the buffer started with.
    EXPECT_NE(block.output(0, c.frames - 1), 0.0);
  }
}

TEST(Vst3Wrapper, EventsOfABlockLongerThanOnePieceArriveInTheirOwnPieceAtTheirOffset) {
  constexpr int kPiece = iplug::IPlugVST3::kMaxPieceFrames;
  // The last frame is 2 * kPiece + 99, so the event at that offset lands exactly on it.
  constexpr int32 kFrames = 2 * kPiece + 100;
  auto noteOn = [](int32 offset, int16 pitch) {
    Event e{};
    e.sampleOffset = offset;
    e.type = Event::kNoteOnEvent;
    e.noteOn = NoteOnEvent{0, pitch, 0.0f, 1.0f, 0, -1};
    return e;
  };
  Wrapped w;
  w.start(kSample32, 0x7FFFFFFF);
  EventList events;
  // The note at 5 * kPiece lies beyond the block and is clamped to kFrames - 1. The note at kPiece
  // opens the second piece, while kPiece - 1 ends the first.
  events.events = {noteOn(10, 60), noteOn(kPiece - 1, 61), noteOn(kPiece, 62), noteOn(2 * kPiece + 99, 63),
                   noteOn(5 * kPiece, 64)};
  ParamChanges changes;
  changes.add(w.controllerId(7), kPiece + 5, 1.0);
  Block block(kFrames, false);
  block.data().inputEvents = &events;
  block.data().inputParameterChanges = &changes;
  ASSERT_EQ(w.wrapper->process(block.data()), kResultOk);
  // Frames are positions in the whole host block, not within a piece. Every velocity is 1.0, so
  // each note carries 127.
  const std::vector<Midi> expected = {{0x90, 60, 127, 10},          {0x90, 61, 127, kPiece - 1},
                                      {0xB0, 7, 127, kPiece + 5},   {0x90, 62, 127, kPiece},
                                      {0x90, 63, 127, kFrames - 1}, {0x90, 64, 127, kFrames - 1}};
  // The expected list is not in frame order (the controller at kPiece + 5 comes before the note at
  // kPiece). Both sides are sorted by frame, and the stable sort keeps the order of messages that
  // share a frame.
  auto byFrame = [](std::vector<Midi> v) {
    std::stable_sort(v.begin(), v.end(), [](const Midi& a, const Midi& b) { return a.frame < b.frame; });
    return v;
  };
  EXPECT_EQ(byFrame(Received(w.probe)), byFrame(expected));
}

TEST(Vst3Wrapper, ParameterChangesOfABlockLongerThanOnePieceApplyInTheirOwnPiece) {
  // A long block must render like the host's own split of it at the piece boundary, each piece taking
  // the changes whose offsets fall in it.
  constexpr int kPiece = iplug::IPlugVST3::kMaxPieceFrames;
  // Both 70000 and kPiece - 1 fall inside the block, so the cases reach both sides of the
  // boundary.
  constexpr int32 kFrames = 70100;
  const ParamID cutoff = probe::kCutoff;
  const ParamID bypass = probe::kProbeParamCount;
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::vector<Point> points;
    // Where the case shows a value the split alone would not prove (both ways could drop it alike).
    std::optional<double> cutoff = {};
    std::optional<bool> bypassed = {};
  };
  // A point beyond the block is clamped into the last piece. NaN or infinite points after a valid
  // one must leave the earlier value in force.
  const Case cases[] = {
      {"a point in the second piece", {{cutoff, 70000, 0.2}}},
      {"a point in each piece", {{cutoff, 100, 0.9}, {cutoff, 70000, 0.2}}},
      {"the last of several points in each piece",
       {{cutoff, 10, 0.3}, {cutoff, 200, 0.8}, {cutoff, kPiece, 0.1}, {cutoff, 70000, 0.5}}},
      {"a point only in the first piece", {{cutoff, kPiece - 1, 0.1}}},
      {"a point beyond the block, in the last piece", {{cutoff, 2 * kFrames, 0.1}}},
      {"bypass in the second piece", {{bypass, 70000, 1.0}}},
      {"a point that is not a number after a valid one in the first piece",
       {{cutoff, 100, 0.9}, {cutoff, 200, kNaN}},
       0.9},
      {"an infinite point after a valid one in the second piece",
       {{cutoff, 100, 0.9}, {cutoff, 69000, 0.2}, {cutoff, 70000, kInf}},
       0.2},
      {"bypass that is not a number after a valid one",
       {{bypass, 70000, 1.0}, {bypass, 70050, kNaN}},
       {},
       true},
  };
  // `first` lets the second block continue the signal where the first stopped, so the split run
  // sees the same input as the whole one.
  auto fill = [](Block& block, int32 first, int32 frames) {
    for (int ch = 0; ch < 2; ++ch) {
      for (int32 i = 0; i < frames; ++i) {
        block.setInput(ch, i, TestSignal(ch, first + i));
      }
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Announces the int32 maximum, so the wrapper itself must split the 70100-frame block.
    Wrapped whole;
    whole.start(kSample32, 0x7FFFFFFF);
    ParamChanges changes;
    for (const Point& p : c.points) {
      changes.add(p.id, p.offset, p.value);
    }
    Block block(kFrames, false);
    fill(block, 0, kFrames);
    block.data().inputParameterChanges = &changes;
    ASSERT_EQ(whole.wrapper->process(block.data()), kResultOk);

    // Host-side split: points before kPiece go to the first block unchanged, and later ones are
    // shifted by kPiece. For example, offset 70000 becomes 70000 - kPiece in the second block.
    Wrapped split;
    split.start(kSample32, kPiece);
    ParamChanges firstChanges;
    ParamChanges secondChanges;
    for (const Point& p : c.points) {
      if (p.offset < kPiece) {
        firstChanges.add(p.id, p.offset, p.value);
      } else {
        secondChanges.add(p.id, p.offset - kPiece, p.value);
      }
    }
    Block first(kPiece, false);
    Block second(kFrames - kPiece, false);
    fill(first, 0, kPiece);
    fill(second, kPiece, kFrames - kPiece);
    first.data().inputParameterChanges = &firstChanges;
    second.data().inputParameterChanges = &secondChanges;
    ASSERT_EQ(split.wrapper->process(first.data()), kResultOk);
    ASSERT_EQ(split.wrapper->process(second.data()), kResultOk);

    for (int ch = 0; ch < 2; ++ch) {
      for (int32 i = 0; i < kFrames; ++i) {
        const double expected = i < kPiece ? first.output(ch, i) : second.output(ch, i - kPiece);
        // Exact equality: both ways feed identical pieces, so nothing may differ.
        ASSERT_EQ(block.output(ch, i), expected) << ch << " " << i;
      }
    }
    // Final parameter states must also match, not only the audio.
    EXPECT_EQ(whole.probe.GetParam(probe::kCutoff)->GetNormalized(),
              split.probe.GetParam(probe::kCutoff)->GetNormalized());
    EXPECT_EQ(whole.probe.GetBypassed(), split.probe.GetBypassed());
    if (c.cutoff) {
      EXPECT_DOUBLE_EQ(whole.probe.GetParam(probe::kCutoff)->GetNormalized(), *c.cutoff);
    }
    if (c.bypassed) {
      EXPECT_EQ(whole.probe.GetBypassed(), *c.bypassed);
    }
  }
}

TEST(Vst3Wrapper, AcceptsOnlyTheDeclaredBusArrangements) {
  struct Case {
    std::vector<SpeakerArrangement> inputs;
    std::vector<SpeakerArrangement> outputs;
    tresult expected;
    SpeakerArrangement inputAfter;
  };
  // An arrangement outside the declared ones.
  const SpeakerArrangement surround = 0x3F;
  // Any refused layout must leave the input stereo: mono out, two input buses and no input bus are
  // all refused.
  const Case cases[] = {
      {{SpeakerArr::kMono}, {SpeakerArr::kStereo}, kResultTrue, SpeakerArr::kMono},
      {{SpeakerArr::kStereo}, {SpeakerArr::kStereo}, kResultTrue, SpeakerArr::kStereo},
      {{SpeakerArr::kStereo}, {SpeakerArr::kMono}, kResultFalse, SpeakerArr::kStereo},
      {{surround}, {SpeakerArr::kStereo}, kResultFalse, SpeakerArr::kStereo},
      {{SpeakerArr::kStereo, SpeakerArr::kStereo}, {SpeakerArr::kStereo}, kResultFalse, SpeakerArr::kStereo},
      {{}, {SpeakerArr::kStereo}, kResultFalse, SpeakerArr::kStereo},
  };
  for (const Case& c : cases) {
    Wrapped w;
    auto inputs = c.inputs;
    auto outputs = c.outputs;
    EXPECT_EQ(w.wrapper->setBusArrangements(inputs.data(), static_cast<int32>(inputs.size()), outputs.data(),
                                            static_cast<int32>(outputs.size())),
              c.expected);
    SpeakerArrangement in = 0;
    SpeakerArrangement out = 0;
    ASSERT_EQ(w.wrapper->getBusArrangement(kInput, 0, in), kResultOk);
    ASSERT_EQ(w.wrapper->getBusArrangement(kOutput, 0, out), kResultOk);
    EXPECT_EQ(in, c.inputAfter);
    EXPECT_EQ(out, SpeakerArr::kStereo);
    BusInfo info{};
    ASSERT_EQ(w.wrapper->getBusInfo(kAudio, kInput, 0, info), kResultOk);
    // The reported channel count follows the accepted input arrangement.
    EXPECT_EQ(info.channelCount, c.inputAfter == SpeakerArr::kMono ? 1 : 2);
  }
  Wrapped w;
  // One audio input, one audio output, one event input and no event output; indexes past these
  // answer kInvalidArgument.
  EXPECT_EQ(w.wrapper->getBusCount(kAudio, kInput), 1);
  EXPECT_EQ(w.wrapper->getBusCount(kAudio, kOutput), 1);
  EXPECT_EQ(w.wrapper->getBusCount(kEvent, kInput), 1);
  EXPECT_EQ(w.wrapper->getBusCount(kEvent, kOutput), 0);
  BusInfo info{};
  EXPECT_EQ(w.wrapper->getBusInfo(kEvent, kOutput, 0, info), kInvalidArgument);
  EXPECT_EQ(w.wrapper->getBusInfo(kAudio, kInput, 1, info), kInvalidArgument);
  EXPECT_EQ(w.wrapper->canProcessSampleSize(kSample32), kResultTrue);
  EXPECT_EQ(w.wrapper->canProcessSampleSize(kSample64), kResultTrue);
  // Any sample size other than the two symbolic ones is refused.
  EXPECT_EQ(w.wrapper->canProcessSampleSize(7), kResultFalse);
}

TEST(Vst3Wrapper, StateStreamRoundTripsAndABadStreamChangesNothing) {
  Wrapped source;
  const IParam& cutoff = *source.probe.GetParam(probe::kCutoff);
  // Mode is set to normalised 1.0 and later reads back as plain 2.0.
  ASSERT_EQ(source.wrapper->setParamNormalized(probe::kCutoff, cutoff.ToNormalized(440.0)), kResultOk);
  ASSERT_EQ(source.wrapper->setParamNormalized(probe::kMode, 1.0), kResultOk);
  ASSERT_EQ(source.wrapper->setParamNormalized(source.bypassId(), 1.0), kResultOk);
  MemoryStream saved;
  ASSERT_EQ(static_cast<IComponent&>(*source.wrapper).getState(&saved), kResultOk);
  // The size is a four-byte field, then eight bytes for each probe parameter, then four more
  // bytes.
  ASSERT_EQ(saved.bytes.size(), 4u + 8u * probe::kProbeParamCount + 4u);

  // One byte past the wrapper's limit, so the size check alone rejects it. The flipped first byte
  // makes a stream the plug-in itself refuses.
  std::vector<char> oversized = saved.bytes;
  oversized.resize(iplug::IPlugVST3::kMaxStateBytes + 1);
  std::vector<char> broken = saved.bytes;
  broken[0] ^= 0x55;
  struct Case {
    const char* name;
    std::vector<char> bytes;
    bool shortReadFails;
    tresult expected;
  };
  // The short-read case reproduces a host stream that answers kResultFalse when its last read
  // delivers fewer bytes than asked; the state must still load.
  const Case cases[] = {
      {"saved state", saved.bytes, false, kResultOk},
      {"saved state from a stream that fails its short last read", saved.bytes, true, kResultOk},
      {"longer than a state may be", oversized, false, kResultFalse},
      {"rejected by the plug-in", broken, false, kResultFalse},
      {"empty", {}, false, kResultFalse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Wrapped target;
    MemoryStream stream(c.bytes);
    stream.shortReadFails = c.shortReadFails;
    EXPECT_EQ(static_cast<IComponent&>(*target.wrapper).setState(&stream), c.expected);
    // A rejected stream must leave the fresh probe's values: cutoff 1000, mode 0, not bypassed, no
    // restore.
    const bool restored = c.expected == kResultOk;
    EXPECT_NEAR(target.probe.GetParam(probe::kCutoff)->Value(), restored ? 440.0 : 1000.0, 1e-9);
    EXPECT_EQ(target.probe.GetParam(probe::kMode)->Value(), restored ? 2.0 : 0.0);
    EXPECT_EQ(target.probe.GetBypassed(), restored);
    EXPECT_EQ(target.probe.restoreCount, restored ? 1 : 0);
    // The controller's side of the same state neither restores again nor fails.
    MemoryStream again(c.bytes);
    EXPECT_EQ(target.wrapper->setComponentState(&again), kResultOk);
    MemoryStream controllerState;
    EXPECT_EQ(static_cast<IEditController&>(*target.wrapper).getState(&controllerState), kResultOk);
    EXPECT_TRUE(controllerState.bytes.empty());
    EXPECT_EQ(target.probe.restoreCount, restored ? 1 : 0);
  }
}

TEST(Vst3Wrapper, AnswersForEveryInterfaceItImplementsAndCountsReferences) {
  Wrapped w;
  const Uid* implemented[] = {
      &FUnknown::iid,        &IPluginBase::iid,  &IComponent::iid, &IAudioProcessor::iid,
      &IEditController::iid, &IMidiMapping::iid, &IUnitInfo::iid,  &IProcessContextRequirements::iid};
  // Each successful query adds a reference, which the test returns at once so the count stays at
  // one.
  for (const Uid* iid : implemented) {
    void* obj = nullptr;
    ASSERT_EQ(w.wrapper->queryInterface(iid->bytes, &obj), kResultOk);
    ASSERT_NE(obj, nullptr);
    static_cast<FUnknown*>(obj)->release();
  }
  // Non-null beforehand, so the check below shows a failed query writes null.
  void* obj = reinterpret_cast<void*>(1);
  EXPECT_EQ(w.wrapper->queryInterface(IPluginFactory::iid.bytes, &obj), kNoInterface);
  EXPECT_EQ(obj, nullptr);
  // The wrapper holds exactly one reference at this point.
  EXPECT_EQ(w.wrapper->addRef(), 2u);
  EXPECT_EQ(w.wrapper->release(), 1u);
  EXPECT_EQ(w.wrapper->createView(kEditorViewName), nullptr);
  TUID cid{};
  // The component is its own controller, so there is no separate controller class id.
  EXPECT_EQ(w.wrapper->getControllerClassId(cid), kNotImplemented);
  EXPECT_EQ(w.wrapper->getTailSamples(), kInfiniteTail);
}

TEST(Vst3Wrapper, DescribesPluginBypassAndMidiControllerParameters) {
  Wrapped w;
  // 130 parameters follow the bypass: 128 controllers, channel aftertouch and pitch bend.
  ASSERT_EQ(w.wrapper->getParameterCount(), probe::kProbeParamCount + 1 + 130);
  struct Case {
    int32 index;
    const char* title;
    const char* units;
    int32 stepCount;
    double defaultNorm;
    int32 flags;
  };
  const IParam& cutoff = *w.probe.GetParam(probe::kCutoff);
  const int32 automate = ParameterInfo::kCanAutomate;
  // Pitch bend defaults to 0.5, its centre; mode is a list of three entries (stepCount 2).
  const Case cases[] = {
      {probe::kCutoff, "CUTOFF", "Hz", 0, cutoff.GetDefaultNormalized(), automate},
      {probe::kMode, "MODE", "", 2, 0.0, automate | ParameterInfo::kIsList},
      {probe::kHold, "HOLD", "", 1, 0.0, automate},
      {probe::kProbeParamCount, "Bypass", "", 1, 0.0, automate | ParameterInfo::kIsBypass},
      {probe::kProbeParamCount + 1, "MIDI CC 0", "", 0, 0.0, automate},
      {probe::kProbeParamCount + 128, "MIDI CC 127", "", 0, 0.0, automate},
      {probe::kProbeParamCount + 129, "Channel Aftertouch", "", 0, 0.0, automate},
      {probe::kProbeParamCount + 130, "Pitch Bend", "", 0, 0.5, automate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ParameterInfo info{};
    ASSERT_EQ(w.wrapper->getParameterInfo(c.index, info), kResultOk);
    EXPECT_EQ(info.id, static_cast<ParamID>(c.index));
    EXPECT_EQ(ToUtf8(info.title, 128), c.title);
    EXPECT_EQ(ToUtf8(info.units, 128), c.units);
    EXPECT_EQ(info.stepCount, c.stepCount);
    EXPECT_NEAR(info.defaultNormalizedValue, c.defaultNorm, 1e-12);
    EXPECT_EQ(info.flags, c.flags);
    EXPECT_EQ(info.unitId, kRootUnitId);
  }
  ParameterInfo info{};
  // Both -1 and the count are out of range.
  EXPECT_EQ(w.wrapper->getParameterInfo(-1, info), kInvalidArgument);
  EXPECT_EQ(w.wrapper->getParameterInfo(w.wrapper->getParameterCount(), info), kInvalidArgument);

  struct Mapping {
    int32 bus;
    int16 channel;
    int16 controller;
    tresult expected;
    ParamID id;
  };
  // Controllers 130 and -1, channel 1 and bus 1 all have no assignment.
  for (const Mapping& m :
       {Mapping{0, 0, 0, kResultTrue, w.controllerId(0)}, Mapping{0, 0, 74, kResultTrue, w.controllerId(74)},
        Mapping{0, 0, kAfterTouch, kResultTrue, w.controllerId(128)},
        Mapping{0, 0, kPitchBend, kResultTrue, w.controllerId(129)}, Mapping{0, 0, 130, kResultFalse, 0},
        Mapping{0, 0, -1, kResultFalse, 0}, Mapping{0, 1, 7, kResultFalse, 0},
        Mapping{1, 0, 7, kResultFalse, 0}}) {
    ParamID id = 0;
    EXPECT_EQ(w.wrapper->getMidiControllerAssignment(m.bus, m.channel, m.controller, id), m.expected)
        << m.controller;
    if (m.expected == kResultTrue) {
      EXPECT_EQ(id, m.id);
    }
  }
  UnitInfo unit{};
  // A single root unit with no parent and no program list.
  EXPECT_EQ(w.wrapper->getUnitCount(), 1);
  ASSERT_EQ(w.wrapper->getUnitInfo(0, unit), kResultOk);
  EXPECT_EQ(unit.id, kRootUnitId);
  EXPECT_EQ(unit.parentUnitId, kNoParentUnitId);
  EXPECT_EQ(unit.programListId, kNoProgramListId);
  EXPECT_EQ(w.wrapper->getProgramListCount(), 0);
}

TEST(Vst3Wrapper, ConvertsValuesAndTextsBothWays) {
  Wrapped w;
  String128 text{};
  struct ToText {
    ParamID id;
    double normalized;
    const char* expected;
  };
  // Cutoff 0.5 shows as 632.46, the geometric mean of 20 and 20000, which the conversion check
  // below also confirms. Mode 0.5 is the middle of three entries.
  for (const ToText& t :
       {ToText{probe::kMode, 0.5, "B"}, ToText{probe::kHold, 1.0, "on"},
        ToText{probe::kCutoff, 0.5, "632.46"}, ToText{probe::kProbeParamCount, 1.0, "on"}}) {
    ASSERT_EQ(w.wrapper->getParamStringByValue(t.id, t.normalized, text), kResultOk);
    EXPECT_EQ(ToUtf8(text, 128), t.expected);
  }
  struct FromText {
    ParamID id;
    const char* text;
    tresult expected;
    double normalized;
  };
  const IParam& cutoff = *w.probe.GetParam(probe::kCutoff);
  // Lower-case "c" gives normalised 1.0, the last step. A unit suffix is accepted, and text that
  // is not a number is refused.
  for (const FromText& f : {FromText{probe::kMode, "c", kResultOk, 1.0},
                            FromText{probe::kCutoff, "1000 Hz", kResultOk, cutoff.ToNormalized(1000.0)},
                            FromText{probe::kCutoff, "loud", kResultFalse, 0.0},
                            FromText{probe::kProbeParamCount, "off", kResultOk, 0.0}}) {
    iplug::vst3::CopyUtf8ToUtf16(f.text, text, 128);
    // Starts at -1 so a conversion that wrote nothing shows.
    double value = -1.0;
    EXPECT_EQ(w.wrapper->getParamValueByString(f.id, text, value), f.expected) << f.text;
    if (f.expected == kResultOk) {
      EXPECT_NEAR(value, f.normalized, 1e-9) << f.text;
    }
  }
  EXPECT_NEAR(w.wrapper->normalizedParamToPlain(probe::kCutoff, 0.5), std::sqrt(20.0 * 20000.0), 1e-9);
  EXPECT_NEAR(w.wrapper->plainParamToNormalized(probe::kCutoff, 20000.0), 1.0, 1e-12);
  // Mode's plain value snaps to a step: 0.8 × 2 = 1.6, which becomes 2.
  EXPECT_EQ(w.wrapper->normalizedParamToPlain(probe::kMode, 0.8), 2.0);
}

} // namespace
