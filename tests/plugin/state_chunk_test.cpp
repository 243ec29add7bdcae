/*
 * Feeds ReadStateChunk hand-built chunks and checks which it accepts, where it says the read ended
 * and what the parameters hold afterwards, then checks WriteStateChunk's layout and a host-state
 * round trip. A chunk is an optional four-byte kStateMagic followed by doubles, one per parameter
 * in id order. A rejected read must leave every parameter, the cache, the pending ping and
 * stateSerial as they were; an accepted one bumps stateSerial and clears the pending ping.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/state_chunk.h"
#include "plugin/tarragon.h"

namespace {

// A value of parameter i inside its range, mostly away from its default. TWIN DUAL is saved as on, so that
// reading it differs from the fix-up of a state that lacks it (off).
double Distinct(int i) {
  if (i == fe::kParamTwinDual) {
    return 1.0;
  }
  const fe::ParamSpec& spec = fe::kParamSpecs[static_cast<std::size_t>(i)];
  return spec.min + 0.3 * (spec.max - spec.min);
}

// Lays out leadingBytes of 0xAB, the magic if asked, count doubles from value, then trailingBytes
// zeros; magic, 42 values and 4 trailing bytes make 4 + 336 + 4 = 344 bytes.
iplug::IByteChunk Bytes(bool magic, int count, int trailingBytes = 0, int leadingBytes = 0,
                        const std::function<double(int)>& value = Distinct) {
  iplug::IByteChunk chunk;
  for (int i = 0; i < leadingBytes; ++i) {
    const std::uint8_t junk = 0xAB;
    chunk.PutBytes(&junk, 1);
  }
  if (magic) {
    chunk.PutU32(kStateMagic);
  }
  for (int i = 0; i < count; ++i) {
    chunk.PutDouble(value(i));
  }
  for (int i = 0; i < trailingBytes; ++i) {
    const std::uint8_t zero = 0;
    chunk.PutBytes(&zero, 1);
  }
  return chunk;
}

struct ReadCase {
  const char* name;
  iplug::IByteChunk chunk;
  int start;
  int expectedEnd;     // -1: rejected
  int valuesRead;      // how many leading values the state supplies
  double twinDual;     // expected TWIN DUAL after the read
  double stereoSpread; // expected STEREO SPREAD after the read
};

std::vector<ReadCase> ReadCases() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // 14 values is the first count that reaches TWIN DUAL and 31 the first that reaches STEREO
  // SPREAD; a shorter state gets 0 for each instead of its default, as the cases for 13 and 30
  // values show.
  const double readDual = 1.0;
  // 0.3 is what Distinct gives a parameter whose range runs from 0 to 1.
  const double readSpread = 0.3;
  // Magic and 42 values end at 4 + 336 = 340 and leave any bytes after them unread; bare 42 values
  // end at 336, and bare 43 are all consumed (344) though only 42 are applied. Without magic, 340
  // and 339 bytes, neither a whole number of doubles, are refused.
  std::vector<ReadCase> cases = {
      {"magic and 42 values", Bytes(true, 42), 0, 340, 42, readDual, readSpread},
      {"followed by the bypass flag", Bytes(true, 42, 4), 0, 340, 42, readDual, readSpread},
      {"partial value after the magic form", Bytes(true, 42, 3), 0, 340, 42, readDual, readSpread},
      {"bare 42 values", Bytes(false, 42), 0, 336, 42, readDual, readSpread},
      {"bare 43 values", Bytes(false, 43), 0, 344, 42, readDual, readSpread},
      {"magic and 13 values", Bytes(true, 13), 0, 108, 13, 0, 0},
      {"magic and 14 values", Bytes(true, 14), 0, 116, 14, readDual, 0},
      {"magic and 30 values", Bytes(true, 30), 0, 244, 30, readDual, 0},
      {"magic and 31 values", Bytes(true, 31), 0, 252, 31, readDual, readSpread},
      {"bare 1 value", Bytes(false, 1), 0, 8, 1, 0, 0},
      {"from position 8", Bytes(true, 42, 4, 8), 8, 348, 42, readDual, readSpread},
      {"340 bytes without magic", Bytes(false, 42, 4), 0, -1, 0, 0, 0},
      {"bare with 3 extra bytes", Bytes(false, 42, 3), 0, -1, 0, 0, 0},
      {"empty", Bytes(false, 0), 0, -1, 0, 0, 0},
      {"start negative", Bytes(true, 42), -1, -1, 0, 0, 0},
      {"start at the end", Bytes(true, 42), 340, -1, 0, 0, 0},
      {"start beyond the end", Bytes(true, 42), 341, -1, 0, 0, 0},
      {"NaN among the values", Bytes(true, 42, 0, 0, [&](int i) { return i == 20 ? nan : Distinct(i); }), 0,
       -1, 0, 0, 0},
      {"infinity among the values",
       Bytes(false, 42, 0, 0, [&](int i) { return i == 2 ? -inf : Distinct(i); }), 0, -1, 0, 0, 0},
      {"NaN in a skipped perform value",
       Bytes(true, 42, 0, 0, [&](int i) { return i == 35 ? nan : Distinct(i); }), 0, -1, 0, 0, 0},
  };
  // Magic plus 0 to 7 bytes is 4 to 11 bytes, short of the 12 that one full value needs, so each
  // is refused.
  for (int extra = 0; extra <= 7; ++extra) {
    cases.push_back({"magic with 4 to 11 bytes", Bytes(true, 0, extra), 0, -1, 0, 0, 0});
  }
  return cases;
}

TEST(StateChunk, ReaderAcceptsAndRejectsEachForm) {
  for (const ReadCase& c : ReadCases()) {
    SCOPED_TRACE(c.name);
    Tarragon plugin{iplug::InstanceInfo{}};
    // Cutoff goes through OnParamChange so its cached value becomes 777, and Ping so a ping is
    // pending; a rejected read must leave both, an accepted one clears the ping.
    plugin.GetParam(fe::kParamCutoff)->Set(777);
    plugin.OnParamChange(fe::kParamCutoff, iplug::EParamSource::Host);
    plugin.GetParam(fe::kParamPerfX)->Set(0.9);
    plugin.GetParam(fe::kParamPing)->Set(1);
    plugin.OnParamChange(fe::kParamPing, iplug::EParamSource::Host);
    std::vector<double> before;
    for (int id = 0; id < fe::kParamCount; ++id) {
      before.push_back(plugin.GetParam(id)->Value());
    }

    const int end = plugin.ReadStateChunk(c.chunk, c.start);
    ASSERT_EQ(end, c.expectedEnd);
    if (end < 0) {
      EXPECT_EQ(plugin.stateSerial.load(), 0U);
      EXPECT_EQ(plugin.pendingEvents.pingPending.load(), 1);
      for (int id = 0; id < fe::kParamCount; ++id) {
        EXPECT_EQ(plugin.GetParam(id)->Value(), before[static_cast<std::size_t>(id)]) << id;
      }
      EXPECT_EQ(plugin.CachedValue(fe::kParamCutoff), 777);
      continue;
    }
    EXPECT_EQ(plugin.stateSerial.load(), 1U);
    EXPECT_EQ(plugin.pendingEvents.pingPending.load(), 0);
    for (int id = 0; id < fe::kParamCount; ++id) {
      const fe::ParamSpec& spec = fe::kParamSpecs[static_cast<std::size_t>(id)];
      // A supplied value comes back through Constrain and a missing one as its default; whatever
      // the chunk holds, Ping and every id from kParamPerfXy on return to their defaults.
      double expected = id < c.valuesRead ? plugin.GetParam(id)->Constrain(Distinct(id)) : spec.defaultValue;
      if (id == fe::kParamTwinDual) {
        expected = c.twinDual;
      } else if (id == fe::kParamStereoSpread) {
        expected = c.stereoSpread;
      } else if (id == fe::kParamPing || id >= fe::kParamPerfXy) {
        expected = spec.defaultValue;
      }
      EXPECT_EQ(plugin.GetParam(id)->Value(), expected) << spec.name;
      EXPECT_EQ(plugin.CachedValue(id), expected) << spec.name;
    }
  }
}

TEST(StateChunk, ValuesAreConstrainedAndEveryReadCounts) {
  Tarragon plugin{iplug::InstanceInfo{}};
  const auto chunk = Bytes(true, 42, 0, 0, [](int i) {
    return i == fe::kParamFlavor   ? 10.6
           : i == fe::kParamCutoff ? 50000.0
                                   : fe::kParamSpecs[static_cast<std::size_t>(i)].defaultValue;
  });
  ASSERT_EQ(plugin.ReadStateChunk(chunk, 0), 340);
  // Reading the same chunk twice counts twice: stateSerial is 2 though no value changed on the
  // second read.
  ASSERT_EQ(plugin.ReadStateChunk(chunk, 0), 340);
  EXPECT_EQ(plugin.GetParam(fe::kParamFlavor)->Value(), 10);
  EXPECT_EQ(plugin.GetParam(fe::kParamCutoff)->Value(), 20000);
  EXPECT_EQ(plugin.stateSerial.load(), 2U);
  // The latency target matches the flavor the read left, 10 after 10.6 is clamped.
  EXPECT_EQ(plugin.LatencyTarget(), fe::LatencyFor(10, true));
}

TEST(StateChunk, WriterSavesRestingPerformValuesAndRoundTrips) {
  Tarragon plugin{iplug::InstanceInfo{}};
  for (int id = 0; id < fe::kParamCount; ++id) {
    plugin.GetParam(id)->Set(Distinct(id));
  }
  iplug::IByteChunk chunk;
  ASSERT_TRUE(plugin.WriteStateChunk(chunk));
  // Four magic bytes then 42 doubles: 4 + 42 × 8 = 340, so value id starts at byte 4 + 8 × id.
  ASSERT_EQ(chunk.Size(), 340);
  const std::uint8_t* bytes = chunk.GetData();
  EXPECT_EQ(bytes[0], 0x31);
  EXPECT_EQ(bytes[1], 0x30);
  EXPECT_EQ(bytes[2], 0x52);
  EXPECT_EQ(bytes[3], 0x54);
  for (int id = 0; id < fe::kParamCount; ++id) {
    double v = 0;
    ASSERT_GE(chunk.GetDouble(v, 4 + 8 * id), 0);
    // Perform values from kParamPerfXy on are written as their defaults, not the values Set gave
    // them.
    const double expected = id >= fe::kParamPerfXy
                                ? fe::kParamSpecs[static_cast<std::size_t>(id)].defaultValue
                                : plugin.GetParam(id)->Value();
    EXPECT_EQ(v, expected) << id;
  }

  iplug::IByteChunk hostState;
  plugin.SetBypassed(true);
  ASSERT_TRUE(plugin.WriteHostState(hostState));
  // Host state is the 340-byte chunk plus 4 bytes for the bypass flag, 344 in all.
  EXPECT_EQ(hostState.Size(), 344);
  Tarragon other{iplug::InstanceInfo{}};
  ASSERT_TRUE(other.ReadHostState(hostState));
  EXPECT_TRUE(other.GetBypassed());
  for (int id = 0; id < fe::kParamCount; ++id) {
    const double expected = id == fe::kParamPing || id >= fe::kParamPerfXy
                                ? fe::kParamSpecs[static_cast<std::size_t>(id)].defaultValue
                                : plugin.GetParam(id)->Value();
    EXPECT_EQ(other.GetParam(id)->Value(), expected) << id;
  }
}

} // namespace
