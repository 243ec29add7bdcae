// Tarragon.vst3 loaded the way a host loads it (dlopen, GetPluginFactory, createInstance) and checked
// through the VST3 interfaces only.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <xmmintrin.h>

#include "framework/vst3/utf16.h"
#include "test_host.h"

namespace {

using namespace vst3test;

// Count of the product's own parameters; the controller lists them, then the bypass at id 42, then
// 130 MIDI controller parameters at ids 43 to 172.
constexpr int kParams = 42;
// Each id equals the parameter's index in the controller's list, as the description test checks
// for every row.
constexpr ParamID kFlavor = 0, kCutoff = 1, kSource = 5, kMove = 6, kPing = 9, kProcessing = 10,
                  kTwinDual = 13, kGateTail = 27, kOutput = 29, kPerfKill = 38;

// The class id the bundle has shipped with, written out rather than derived from the product codes: hosts
// keep it in saved sessions, and every session would lose its plug-in if a code changed it.
constexpr unsigned char kShippedClassId[16] = {0xF2, 0xAE, 0xE7, 0x0D, 0x00, 0xDE, 0x4F, 0x4E,
                                               0x4D, 0x77, 0x46, 0x78, 0x54, 0x72, 0x67, 0x6E};

// The shipped class id as the char pointer that createInstance and Instance take.
const char* ClassId() {
  return reinterpret_cast<const char*>(kShippedClassId);
}

// Loads the bundle for each test and holds one factory reference, which TearDown releases.
class TarragonBundle : public ::testing::Test {
protected:
  void SetUp() override {
    // The bundle's path is printed when loading fails.
    ASSERT_TRUE(module.loaded()) << TARRAGON_BUNDLE_SO;
    factory = module.factory();
    ASSERT_NE(factory, nullptr);
  }
  void TearDown() override {
    // factory is null when SetUp failed; a test that replaces it with a fresh reference leaves
    // that one here for release.
    if (factory != nullptr) {
      factory->release();
    }
  }

  // Declared before factory, so the module is built first and unloaded last, after TearDown has
  // released the factory.
  Module module{TARRAGON_BUNDLE_SO};
  IPluginFactory* factory = nullptr;
};

// One instance, initialised with a host context and a component handler, set up for processing.
struct Running {
  // Brings an instance up in host order: initialize with the host context, connect the handler,
  // set up processing at 48 kHz, activate, then start processing. When loop is given, the host
  // context offers it to the plug-in.
  Running(IPluginFactory& factory, int32 sampleSize, int32 maxBlock, RunLoop* loop = nullptr)
      : host(loop), instance(factory, ClassId()) {
    EXPECT_NE(instance.component, nullptr);
    EXPECT_EQ(instance.component->initialize(&host), kResultOk);
    EXPECT_EQ(instance.controller->setComponentHandler(&handler), kResultOk);
    ProcessSetup setup{kRealtime, sampleSize, maxBlock, 48000.0};
    EXPECT_EQ(instance.processor->setupProcessing(setup), kResultOk);
    EXPECT_EQ(instance.component->setActive(1), kResultOk);
    EXPECT_EQ(instance.processor->setProcessing(1), kResultOk);
  }
  // Takes the instance down in the exact reverse of the constructor's steps; the instance's own
  // references are released afterwards by its member's destructor.
  ~Running() {
    instance.processor->setProcessing(0);
    instance.component->setActive(0);
    instance.controller->setComponentHandler(nullptr);
    instance.component->terminate();
  }
  // Not copyable: host and handler are handed to the plug-in by address.
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

  // host and handler are declared before instance, so they outlive it and its references are
  // released while both still exist.
  HostApplication host;
  ComponentHandler handler;
  Instance instance;
};

// The info structs' char arrays need not end in a terminator; strnlen stops at the array's size.
std::string Text(const char* text, std::size_t capacity) {
  return {text, strnlen(text, capacity)};
}

// The plain, extended and Unicode class descriptions must all carry the shipped id, and indices 1
// and -1 must be refused for a one-class factory.
TEST_F(TarragonBundle, DescribesOneClassWithItsIdentityAndStrings) {
  PFactoryInfo info{};
  ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
  EXPECT_EQ(Text(info.vendor, sizeof(info.vendor)), "Marble Works");
  EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);
  ASSERT_EQ(factory->countClasses(), 1);

  PClassInfo c1{};
  ASSERT_EQ(factory->getClassInfo(0, &c1), kResultOk);
  EXPECT_EQ(std::memcmp(c1.cid, kShippedClassId, 16), 0);
  EXPECT_EQ(c1.cardinality, PClassInfo::kManyInstances);
  EXPECT_EQ(Text(c1.category, sizeof(c1.category)), "Audio Module Class");
  EXPECT_EQ(Text(c1.name, sizeof(c1.name)), "Tilted Rake");

  void* obj = nullptr;
  // The IPluginFactory3 pointer got here is released at the end of the test.
  ASSERT_EQ(factory->queryInterface(IPluginFactory3::iid.bytes, &obj), kResultOk);
  auto* f3 = static_cast<IPluginFactory3*>(obj);
  PClassInfo2 c2{};
  ASSERT_EQ(f3->getClassInfo2(0, &c2), kResultOk);
  EXPECT_EQ(std::memcmp(c2.cid, kShippedClassId, 16), 0);
  EXPECT_EQ(c2.classFlags, static_cast<uint32>(kSimpleModeSupported));
  EXPECT_EQ(Text(c2.subCategories, sizeof(c2.subCategories)), "Fx|Filter");
  // The class-level vendor stays empty, while the factory-level vendor above is filled in.
  EXPECT_EQ(Text(c2.vendor, sizeof(c2.vendor)), "");
  EXPECT_EQ(Text(c2.version, sizeof(c2.version)), "1.0.4");
  EXPECT_EQ(Text(c2.sdkVersion, sizeof(c2.sdkVersion)), "VST 3.8.0");
  PClassInfoW cw{};
  ASSERT_EQ(f3->getClassInfoUnicode(0, &cw), kResultOk);
  EXPECT_EQ(std::memcmp(cw.cid, kShippedClassId, 16), 0);
  EXPECT_EQ(ToUtf8(cw.name, 64), "Tilted Rake");
  EXPECT_EQ(ToUtf8(cw.version, 64), "1.0.4");
  EXPECT_EQ(ToUtf8(cw.sdkVersion, 64), "VST 3.8.0");
  EXPECT_EQ(Text(cw.subCategories, sizeof(cw.subCategories)), "Fx|Filter");
  EXPECT_EQ(f3->getClassInfoUnicode(1, &cw), kInvalidArgument);
  EXPECT_EQ(f3->getClassInfo2(-1, &c2), kInvalidArgument);
  EXPECT_EQ(factory->getClassInfo(1, &c1), kInvalidArgument);
  f3->release();
}

// While a reference is held, the bundle hands out the same factory, and the release counts 1 then
// 0 show both calls share one count. After the last release, a new call must build a working
// factory again.
TEST_F(TarragonBundle, FactoryIsSharedWhileReferencedAndRebuiltAfterItsLastRelease) {
  IPluginFactory* second = module.factory();
  EXPECT_EQ(second, factory);
  EXPECT_EQ(second->release(), 1u);
  EXPECT_EQ(factory->release(), 0u);
  factory = module.factory(); // a fresh one, the old pointer having been cleared
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(factory->countClasses(), 1);
  // The rebuilt factory must still create instances.
  Instance instance(*factory, ClassId());
  EXPECT_NE(instance.component, nullptr);
}

// Each row calls createInstance once. obj starts as a non-null sentinel, so a failing call is seen
// to set it to null.
TEST_F(TarragonBundle, CreateInstanceAnswersEveryRequestWithTheRightResult) {
  // Only the first three bytes are set; the rest are zero.
  const char unknownId[16] = {1, 2, 3};
  struct Case {
    const char* name;
    const char* cid;
    const char* iid;
    bool withObj;
    tresult expected;
  };
  const Case cases[] = {
      {"component", ClassId(), IComponent::iid.bytes, true, kResultOk},
      {"processor", ClassId(), IAudioProcessor::iid.bytes, true, kResultOk},
      {"controller", ClassId(), IEditController::iid.bytes, true, kResultOk},
      {"unknown class", unknownId, IComponent::iid.bytes, true, kInvalidArgument},
      {"unknown interface", ClassId(), IPluginFactory::iid.bytes, true, kNoInterface},
      {"null class", nullptr, IComponent::iid.bytes, true, kInvalidArgument},
      {"null result pointer", ClassId(), IComponent::iid.bytes, false, kInvalidArgument},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    void* obj = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->createInstance(c.cid, c.iid, c.withObj ? &obj : nullptr), c.expected);
    // Without an out pointer there is nothing to check or to release.
    if (!c.withObj) {
      continue;
    }
    if (c.expected == kResultOk) {
      ASSERT_NE(obj, nullptr);
      // The caller holds the only reference.
      EXPECT_EQ(static_cast<FUnknown*>(obj)->release(), 0u);
    } else {
      EXPECT_EQ(obj, nullptr);
    }
  }
}

// Checks the controller's list entry by entry, then value-to-text, text-to-value and
// normalized-to-plain conversions, the MIDI controller mapping and the tail.
TEST_F(TarragonBundle, DescribesItsParametersWithTitlesUnitsStepsAndDefaults) {
  Instance instance(*factory, ClassId());
  ASSERT_NE(instance.controller, nullptr);
  IEditController& controller = *instance.controller;
  // 42 product parameters, one bypass and 130 MIDI controller parameters, so the last id is 42 +
  // 130 = 172, the Pitch Bend row below.
  ASSERT_EQ(controller.getParameterCount(), kParams + 1 + 130);
  struct Case {
    int32 index;
    const char* title;
    const char* units;
    int32 stepCount;
    double defaultNorm;
    bool list;
  };
  // Defaults are normalized on each parameter's scale: CUTOFF spans 20 to 20000 Hz exponentially
  // (ratio 1000), so 1200 Hz is log(60)/log(1000) ≈ 0.593; GATE TAIL spans a ratio of 16 from
  // 0.25, so 1 gives 0.5; OUTPUT spans 36 dB, and its 0 dB default lies 24 dB above the minimum.
  const Case cases[] = {
      {0, "FLAVOR", "", 10, 0.0, true},
      {1, "CUTOFF", "Hz", 0, std::log(1200.0 / 20.0) / std::log(1000.0), false},
      {5, "SOURCE", "", 2, 0.0, true},
      {9, "PING", "", 1, 0.0, false},
      {10, "PROCESSING", "", 1, 1.0, true},
      {13, "TWIN DUAL", "", 1, 1.0, false},
      {21, "TWIN LINK", "", 1, 0.0, false},
      {27, "GATE TAIL", "x", 0, std::log(1.0 / 0.25) / std::log(16.0), false},
      {29, "OUTPUT", "dB", 0, 24.0 / 36.0, false},
      {41, "PERF STRIKE", "", 0, 0.0, false},
      {42, "Bypass", "", 1, 0.0, false},
      {43, "MIDI CC 0", "", 0, 0.0, false},
      {172, "Pitch Bend", "", 0, 0.5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ParameterInfo info{};
    ASSERT_EQ(controller.getParameterInfo(c.index, info), kResultOk);
    EXPECT_EQ(info.id, static_cast<ParamID>(c.index));
    EXPECT_EQ(ToUtf8(info.title, 128), c.title);
    EXPECT_EQ(ToUtf8(info.units, 128), c.units);
    EXPECT_EQ(info.stepCount, c.stepCount);
    EXPECT_NEAR(info.defaultNormalizedValue, c.defaultNorm, 1e-9);
    // Every listed parameter must be automatable and visible, and flagged as a list exactly when
    // its row says so.
    EXPECT_NE(info.flags & ParameterInfo::kCanAutomate, 0);
    EXPECT_EQ((info.flags & ParameterInfo::kIsList) != 0, c.list);
    EXPECT_EQ(info.flags & ParameterInfo::kIsHidden, 0);
  }

  struct ValueText {
    ParamID id;
    double normalized;
    const char* text;
  };
  // FLAVOR has 10 steps and so 11 entries, and a normalized value picks the nearest: 0.36 × 10 =
  // 3.6 gives entry 4, the plain value checked below. OUTPUT at 24/36 is its 0 dB default.
  const ValueText texts[] = {
      {kFlavor, 0.0, "CREAM"},    {kFlavor, 0.36, "LIQUID"}, {kFlavor, 1.0, "CHIP"},
      {kSource, 0.0, "FOLLOW"},   {kProcessing, 0.4, "Med"}, {kProcessing, 1.0, "High"},
      {kTwinDual, 1.0, "on"},     {kPerfKill, 0.0, "off"},   {kOutput, 24.0 / 36.0, "0.0"},
      {kCutoff, 1.0, "20000.00"},
  };
  for (const ValueText& t : texts) {
    String128 text{};
    ASSERT_EQ(controller.getParamStringByValue(t.id, t.normalized, text), kResultOk);
    EXPECT_EQ(ToUtf8(text, 128), t.text) << t.id << " " << t.normalized;
  }

  struct Parse {
    ParamID id;
    const char* text;
    tresult expected;
    double normalized;
  };
  // Names are matched regardless of case ("acid" is entry 1 of 10 steps, so 0.1), a trailing unit
  // is accepted, -24 is OUTPUT's minimum, and an unknown name gives kResultFalse.
  const Parse parses[] = {
      {kFlavor, "acid", kResultOk, 0.1},     {kSource, "PLAY", kResultOk, 1.0},
      {kCutoff, "20000 Hz", kResultOk, 1.0}, {kOutput, "-24", kResultOk, 0.0},
      {kFlavor, "oboe", kResultFalse, 0.0},
  };
  for (const Parse& p : parses) {
    String128 text{};
    iplug::vst3::CopyUtf8ToUtf16(p.text, text, 128);
    double value = -1.0;
    EXPECT_EQ(controller.getParamValueByString(p.id, text, value), p.expected) << p.text;
    if (p.expected == kResultOk) {
      EXPECT_NEAR(value, p.normalized, 1e-9) << p.text;
    }
  }
  // On the exponential scale, halfway is the geometric mean: sqrt(20 × 20000) ≈ 632.5 Hz.
  EXPECT_NEAR(controller.normalizedParamToPlain(kCutoff, 0.5), std::sqrt(20.0 * 20000.0), 1e-6);
  EXPECT_EQ(controller.normalizedParamToPlain(kFlavor, 0.36), 4.0);

  ParamID id = 0;
  // Controller 1 on bus 0, channel 0 maps to id 44, the entry after CC 0 at 43.
  ASSERT_EQ(instance.midiMapping->getMidiControllerAssignment(0, 0, 1, id), kResultTrue);
  EXPECT_EQ(id, 44u);
  // The product reports an infinite tail, the same as the probe.
  EXPECT_EQ(instance.processor->getTailSamples(), kInfiniteTail);
}

// Builds a state stream by hand: the same four leading bytes a saved state starts with, when magic
// is set, then each value as 8 raw bytes.
std::vector<char> Doubles(const std::vector<double>& values, bool magic) {
  std::vector<char> bytes;
  if (magic) {
    bytes = {0x31, 0x30, 0x52, 0x54};
  }
  for (double v : values) {
    char raw[8];
    std::memcpy(raw, &v, 8); // the machine is little-endian, as the format is
    bytes.insert(bytes.end(), raw, raw + 8);
  }
  return bytes;
}

TEST_F(TarragonBundle, StateRoundTripsThroughTheHostStreamAndAcceptsOlderForms) {
  // A saved state: CUTOFF 500 Hz, FLAVOR ACID, bypassed, and a held KILL that is never saved.
  std::vector<char> saved;
  {
    // The source instance lives only in this scope, so it is released before any target is made.
    Instance source(*factory, ClassId());
    IEditController& controller = *source.controller;
    ASSERT_EQ(controller.setParamNormalized(kCutoff, controller.plainParamToNormalized(kCutoff, 500.0)),
              kResultOk);
    ASSERT_EQ(controller.setParamNormalized(kFlavor, 0.1), kResultOk);
    ASSERT_EQ(controller.setParamNormalized(kPerfKill, 1.0), kResultOk);
    // kParams is the bypass parameter's id.
    ASSERT_EQ(controller.setParamNormalized(kParams, 1.0), kResultOk);
    MemoryStream stream;
    ASSERT_EQ(source.component->getState(&stream), kResultOk);
    saved = stream.bytes;
  }
  // 344 bytes = 4 leading bytes + 42 doubles × 8 (336) + a 4-byte trailing field, here 1
  // little-endian for the bypass that was set.
  ASSERT_EQ(saved.size(), 344u);
  EXPECT_EQ(std::vector<char>(saved.begin(), saved.begin() + 4), (std::vector<char>{0x31, 0x30, 0x52, 0x54}));
  EXPECT_EQ(std::vector<char>(saved.end() - 4, saved.end()), (std::vector<char>{1, 0, 0, 0}));

  // Bare plain values as a factory preset holds them: CUTOFF 500 Hz and FLAVOR 1.0, entry 1, which
  // reads back as 0.1 normalized.
  std::vector<double> bare(42, 0.0);
  bare[kCutoff] = 500.0;
  bare[kFlavor] = 1.0;
  bare[kTwinDual] = 1.0;
  bare[kGateTail] = 1.0;
  std::vector<double> withNan = bare;
  withNan[kMove] = std::nan("");
  struct Case {
    const char* name;
    std::vector<char> bytes;
    tresult expected;
    bool bypassed;
  };
  // Accepted are the full saved form, 42 bare values, and the leading bytes with only 13 values;
  // rejected are the saved form without its first four bytes, a NaN, the leading bytes alone and
  // an empty stream.
  const Case cases[] = {
      {"saved state with bypass flag", saved, kResultOk, true},
      {"bare values of a factory preset", Doubles(bare, false), kResultOk, false},
      {"magic and 13 values", Doubles(std::vector<double>(bare.begin(), bare.begin() + 13), true), kResultOk,
       false},
      {"340 bytes without the magic", std::vector<char>(saved.begin() + 4, saved.end()), kResultFalse, false},
      {"a value that is not a number", Doubles(withNan, true), kResultFalse, false},
      {"magic alone", Doubles({}, true), kResultFalse, false},
      {"empty", {}, kResultFalse, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh target for each row, so a rejected stream is seen to leave the defaults, CUTOFF 1200
    // Hz and FLAVOR 0.
    Instance target(*factory, ClassId());
    MemoryStream stream(c.bytes);
    EXPECT_EQ(target.component->setState(&stream), c.expected);
    IEditController& controller = *target.controller;
    const bool restored = c.expected == kResultOk;
    EXPECT_NEAR(controller.normalizedParamToPlain(kCutoff, controller.getParamNormalized(kCutoff)),
                restored ? 500.0 : 1200.0, 1e-6);
    EXPECT_EQ(controller.getParamNormalized(kFlavor), restored ? 0.1 : 0.0);
    // KILL and PING always read 0, even after the saved state in which KILL was held.
    EXPECT_EQ(controller.getParamNormalized(kPerfKill), 0.0);
    EXPECT_EQ(controller.getParamNormalized(kPing), 0.0);
    // Only the saved form carries the bypass; the other accepted forms leave it off.
    EXPECT_EQ(controller.getParamNormalized(kParams), c.bypassed ? 1.0 : 0.0);
  }
}

// Sum of squared outputs over both channels for frames from up to, but not including, to.
double Energy(const Block& block, int from, int to) {
  double sum = 0.0;
  for (int ch = 0; ch < 2; ++ch) {
    for (int i = from; i < to; ++i) {
      sum += block.output(ch, i) * block.output(ch, i);
    }
  }
  return sum;
}

TEST_F(TarragonBundle, ProcessesIn32And64BitsWithNotesAndChangesAtTheirOffsets) {
  // Noise through the filter, played by notes: SOURCE PLAY with full MOVE, so a note moves the cutoff.
  auto render = [&](bool doubles, bool withNote, double cutoffNorm) {
    // Each render makes its own running instance, so no filter or note state carries from one
    // render to the next.
    Running run(*factory, doubles ? kSample64 : kSample32, 512);
    auto block = std::make_unique<Block>(512, doubles);
    unsigned seed = 1;
    for (int ch = 0; ch < 2; ++ch) {
      for (int i = 0; i < 512; ++i) {
        // A linear congruential generator with a fixed seed gives every render the same noise.
        // (seed >> 9) has 23 bits, so subtracting 2^22 and dividing by 2^23 gives values in [-0.5,
        // 0.5).
        seed = seed * 1664525u + 1013904223u;
        block->setInput(ch, i, static_cast<float>(static_cast<int>(seed >> 9) - (1 << 22)) / (1 << 23));
      }
    }
    ParamChanges changes;
    changes.add(kSource, 0, 1.0);
    changes.add(kMove, 0, 1.0);
    // Id 46 below is the fourth MIDI controller parameter, 43 + 3.
    changes.add(kCutoff, 0, cutoffNorm);
    // A controller message at the note's offset splits both renders at the same place, so that up to
    // there they must agree sample for sample.
    changes.add(kParams + 1 + 3, 300, 0.0);
    EventList events;
    if (withNote) {
      // Note 84 at full velocity, at the same frame 300 as the controller message.
      events.noteOn(300, 84, 1.0f);
    }
    block->data().inputParameterChanges = &changes;
    block->data().inputEvents = &events;
    EXPECT_EQ(run.instance.processor->process(block->data()), kResultOk);
    return block;
  };
  // Normalized CUTOFF 0.2 is 20 × 1000^0.2 ≈ 79.6 Hz, low enough for a note's move of the cutoff
  // to change the sound.
  const double low = 0.2;
  for (const bool doubles : {false, true}) {
    SCOPED_TRACE(doubles ? "64-bit" : "32-bit");
    const auto plain = render(doubles, false, low);
    const auto played = render(doubles, true, low);
    for (int ch = 0; ch < 2; ++ch) {
      for (int i = 0; i < 512; ++i) {
        ASSERT_TRUE(std::isfinite(played->output(ch, i)));
      }
      // Identical up to the note, different after it.
      for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(played->output(ch, i), plain->output(ch, i)) << ch << " " << i;
      }
    }
    const double after = Energy(*plain, 300, 512);
    // After frame 300 the note must change the energy by more than 1% of the render without it.
    EXPECT_GT(std::abs(Energy(*played, 300, 512) - after), 0.01 * after);
    EXPECT_GT(Energy(*plain, 0, 512), 0.0);
  }
  // The two sample sizes render the same sound.
  const auto single = render(false, true, low);
  const auto dual = render(true, true, low);
  for (int i = 0; i < 512; ++i) {
    ASSERT_NEAR(single->output(0, i), dual->output(0, i), 1e-4) << i;
  }
}

TEST_F(TarragonBundle, AcceptsAnyPositiveAnnouncedMaximumAndProcessesLongBlocksInPieces) {
  // 2^31 - 1 is a legal announcement; the buffers follow the longest piece, not the announcement.
  for (const int32 announced : {int32{1}, int32{65537}, int32{0x7FFFFFFF}}) {
    SCOPED_TRACE(announced);
    Running run(*factory, kSample32, announced);
    // 70000 frames is longer than two of the announced maxima, 1 and 65537.
    constexpr int32 kFrames = 70000;
    Block block(kFrames, false);
    for (int ch = 0; ch < 2; ++ch) {
      for (int32 i = 0; i < kFrames; ++i) {
        // A sine on each channel, offset by one radian on channel 1.
        block.setInput(ch, i, 0.5 * std::sin(0.01 * i + ch));
      }
    }
    ASSERT_EQ(run.instance.processor->process(block.data()), kResultOk);
    for (int32 i = 0; i < kFrames; ++i) {
      ASSERT_TRUE(std::isfinite(block.output(0, i)) && std::isfinite(block.output(1, i))) << i;
    }
    // Energy in the last 512 frames shows the block was processed to its end, not only up to an
    // announced maximum.
    EXPECT_GT(Energy(block, kFrames - 512, kFrames), 0.0);
  }
  Instance instance(*factory, ClassId());
  // A maximum of 0 or less is refused at set-up.
  for (const int32 unusable : {0, -1}) {
    ProcessSetup setup{kRealtime, kSample32, unusable, 48000.0};
    EXPECT_EQ(instance.processor->setupProcessing(setup), kResultFalse) << unusable;
  }
}

TEST_F(TarragonBundle, ProcessingLeavesTheHostThreadsFloatingPointModeAsItFoundIt) {
  // Flush-to-zero and denormals-are-zero hold inside the plug-in only: other plug-ins and the host run
  // their arithmetic on the same thread afterwards.
  constexpr unsigned kFlushBits = (1U << 15) | (1U << 6);
  // Restored after each call, so the rest of the test and later tests run in the mode they started
  // with.
  const unsigned saved = _mm_getcsr();
  Running run(*factory, kSample32, 256);
  struct Case {
    const char* name;
    int32 frames;
    bool bypass;
  };
  const Case cases[] = {{"processing", 256, false}, {"bypassed", 256, true}, {"empty block", 0, false}};
  // The host's mode is tried with both bits clear and then with both set.
  for (const unsigned hostMode : {saved & ~kFlushBits, saved | kFlushBits}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) +
                   ((hostMode & kFlushBits) != 0 ? ", host flushes" : ", host does not"));
      Block block(c.frames, false);
      ParamChanges changes;
      // The bypass parameter is switched on or off at frame 0 of each block.
      changes.add(kParams, 0, c.bypass ? 1.0 : 0.0);
      block.data().inputParameterChanges = &changes;
      _mm_setcsr(hostMode);
      const tresult result = run.instance.processor->process(block.data());
      // Read before the restore, so it shows exactly what the plug-in left behind.
      const unsigned after = _mm_getcsr();
      _mm_setcsr(saved);
      EXPECT_EQ(result, kResultOk);
      EXPECT_EQ(after, hostMode);
    }
  }
}

TEST_F(TarragonBundle, ReportsLatencyAfterSetUpAndEachChangeOnceThroughTheRunLoop) {
  RunLoop loop;
  Running run(*factory, kSample32, 256, &loop);
  IEditController& controller = *run.instance.controller;
  // PROCESSING defaults to 1.0 (High), and the last row shows that High also gives 46.
  EXPECT_EQ(run.instance.processor->getLatencySamples(), 46u);
  struct Step {
    ParamID id;
    double normalized;
    uint32 latency;
    std::size_t restarts;
  };
  const Step steps[] = {
      {kProcessing, 0.0, 31, 1}, // Med: 2x oversampling
      {kProcessing, 0.0, 31, 1}, // no change, no news
      {kFlavor, 0.5, 46, 2},     // CHAOS runs at 4x whatever the setting
      {kFlavor, 0.0, 31, 3},     {kProcessing, 1.0, 46, 4},
  };
  for (const Step& s : steps) {
    ASSERT_EQ(controller.setParamNormalized(s.id, s.normalized), kResultOk);
    // Fires every timer, then dispatches ready descriptors twice, before the counts are checked.
    loop.fireTimers();
    (void)loop.dispatchReadyDescriptors();
    (void)loop.dispatchReadyDescriptors();
    // The count rises only when the latency value changes, so the repeated Med row adds nothing.
    EXPECT_EQ(run.handler.restarts.size(), s.restarts);
    EXPECT_EQ(run.instance.processor->getLatencySamples(), s.latency);
  }
  // Every report made carries only the latency flag.
  for (const int32 flags : run.handler.restarts) {
    EXPECT_EQ(flags, kLatencyChanged);
  }
}

TEST_F(TarragonBundle, AChangeOnTheAudioThreadWakesTheHostsLoopOnlyForARealLatencyChange) {
  // The host's run loop holds no timer of ours: it is woken, through the one descriptor we registered,
  // when a block's parameter change moves the latency, and only then.
  RunLoop loop;
  Running run(*factory, kSample32, 256, &loop);
  // The plug-in registers no timer, and exactly one descriptor.
  EXPECT_TRUE(loop.timers.empty());
  ASSERT_EQ(loop.descriptors.size(), 1u);
  EXPECT_EQ(run.instance.processor->getLatencySamples(), 46u);
  (void)loop.dispatchReadyDescriptors(); // the set-up's own report, already read by the host
  struct Step {
    ParamID id;
    double normalized;
    int wakes;
    std::size_t restarts;
  };
  const Step steps[] = {
      {kCutoff, 0.3, 0, 0},
      {kProcessing, 0.0, 1, 1}, // Med: 2x oversampling, 31 samples
      {kProcessing, 0.0, 0, 1}, // the same value again
      {kFlavor, 0.5, 1, 2},     // CHAOS runs at 4x whatever the setting
  };
  for (const Step& s : steps) {
    Block block(64, false);
    ParamChanges changes;
    changes.add(s.id, 0, s.normalized);
    block.data().inputParameterChanges = &changes;
    // process runs on its own thread, as on a host's audio thread, and the join ensures any wake
    // is pending before the loop is dispatched.
    std::thread audio([&] { EXPECT_EQ(run.instance.processor->process(block.data()), kResultOk); });
    audio.join();
    // The count of handlers called is 0 or 1 here, with one descriptor registered.
    EXPECT_EQ(loop.dispatchReadyDescriptors(), s.wakes) << s.id << " " << s.normalized;
    EXPECT_EQ(run.handler.restarts.size(), s.restarts) << s.id << " " << s.normalized;
  }
  // CHAOS keeps 46 samples although PROCESSING was left at Med.
  EXPECT_EQ(run.instance.processor->getLatencySamples(), 46u);
}

} // namespace

namespace {

// A frame without a run loop: the view cannot run its editor on it.
class LooplessFrame final : public IPlugFrame {
public:
  // Answers only FUnknown and IPlugFrame, so a query for the host's run loop through this frame
  // fails.
  tresult queryInterface(const TUID interfaceId, void** obj) noexcept override {
    if (FUnknown::iid.matches(interfaceId) || IPlugFrame::iid.matches(interfaceId)) {
      *obj = this;
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  VST3TEST_REFCOUNT
  tresult resizeView(IPlugView*, ViewRect*) noexcept override { return kResultOk; }
};

} // namespace

TEST_F(TarragonBundle, EditorViewIsMadeOnlyForTheEditorNameAndKeepsItsInstanceAlive) {
  IPlugView* view = nullptr;
  {
    Instance instance(*factory, ClassId());
    ASSERT_NE(instance.controller, nullptr);
    // Only the exact name "editor" yields a view: null, empty, a capital letter or an extra suffix
    // give none.
    for (const char* wrongName : {static_cast<const char*>(nullptr), "", "Editor", "editor2", "parameters"}) {
      EXPECT_EQ(instance.controller->createView(wrongName), nullptr) << (wrongName ? wrongName : "null");
    }
    view = instance.controller->createView("editor");
    ASSERT_NE(view, nullptr);
  } // the host has let go of every interface of the instance; only the view holds it now

  // Only the X11 embed type is supported, matched with case: "X11EmbedWindowId" differs in its
  // final letter.
  EXPECT_EQ(view->isPlatformTypeSupported("X11EmbedWindowID"), kResultTrue);
  for (const char* other : {"HWND", "NSView", "X11EmbedWindowId", ""}) {
    EXPECT_EQ(view->isPlatformTypeSupported(other), kResultFalse) << other;
  }
  ViewRect size{};
  ASSERT_EQ(view->getSize(&size), kResultOk);
  // The view has a fixed size of 869 by 652.
  EXPECT_EQ(size.right - size.left, 869);
  EXPECT_EQ(size.bottom - size.top, 652);
  EXPECT_EQ(view->canResize(), kResultFalse);
  ViewRect asked{0, 0, 300, 200};
  // A request for another size is accepted by rewriting it to the fixed size.
  EXPECT_EQ(view->checkSizeConstraint(&asked), kResultTrue);
  EXPECT_EQ(asked.right, 869);
  EXPECT_EQ(asked.bottom, 652);

  // Attaching needs a parent, the X11 type and a frame that offers the host's run loop.
  EXPECT_EQ(view->attached(reinterpret_cast<void*>(std::uintptr_t{0x400001}), "HWND"), kInvalidArgument);
  // A null parent is refused even with the right type.
  EXPECT_EQ(view->attached(nullptr, "X11EmbedWindowID"), kInvalidArgument);
  LooplessFrame frame;
  EXPECT_EQ(view->setFrame(&frame), kResultOk);
  // With a frame that offers no run loop, attaching fails with kResultFalse rather than
  // kInvalidArgument.
  EXPECT_EQ(view->attached(reinterpret_cast<void*>(std::uintptr_t{0x400001}), "X11EmbedWindowID"),
            kResultFalse);
  // Nothing was attached, so removal reports false.
  EXPECT_EQ(view->removed(), kResultFalse);
  EXPECT_EQ(view->setFrame(nullptr), kResultOk);
  // This is the last reference, so the instance goes with the view.
  EXPECT_EQ(view->release(), 0u);
}
