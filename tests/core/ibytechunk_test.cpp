/*
 * Pins the byte layout of IByteChunk's number writers and the bounds checks of its readers, which
 * return the offset just past what they read, or -1 when the read would pass the end.
 */
#include "framework/core/ibytechunk.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

using iplug::IByteChunk;

TEST(IByteChunk, NumbersAreLittleEndian) {
  IByteChunk chunk;
  chunk.PutU32(0x54523031);
  chunk.PutDouble(1.0);
  chunk.PutI32(-2);
  // The U32 comes out low byte first; 1.0 as an IEEE double is 0x3FF0000000000000, so its eight
  // bytes end F0 3F; -2 in two's complement is FE FF FF FF.
  const std::vector<std::uint8_t> expected{0x31, 0x30, 0x52, 0x54, 0,    0,    0,    0,
                                           0,    0,    0xF0, 0x3F, 0xFE, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(std::vector<std::uint8_t>(chunk.GetData(), chunk.GetData() + chunk.Size()), expected);

  std::uint32_t magic = 0;
  double one = 0;
  std::int32_t minusTwo = 0;
  EXPECT_EQ(chunk.GetU32(magic, 0), 4);
  EXPECT_EQ(chunk.GetDouble(one, 4), 12);
  EXPECT_EQ(chunk.GetI32(minusTwo, 12), 16);
  EXPECT_EQ(magic, 0x54523031U);
  EXPECT_EQ(one, 1.0);
  EXPECT_EQ(minusTwo, -2);
}

TEST(IByteChunk, ReadsNeverPassTheEnd) {
  IByteChunk chunk;
  chunk.Resize(10);
  double d = 5;
  std::uint32_t u = 7;
  char bytes[4] = {};
  struct Case {
    int result;
    int expected;
  };
  // With 10 bytes, a double at 2 ends exactly at 10 and fits, but at 3 it would end at 11; a
  // negative start fails; four bytes at 7 would end at 11; zero bytes at 10 succeed.
  const Case cases[] = {
      {chunk.GetDouble(d, 2), 10},       {chunk.GetDouble(d, 3), -1},
      {chunk.GetDouble(d, -1), -1},      {chunk.GetU32(u, 7), -1},
      {chunk.GetU32(u, 11), -1},         {chunk.GetBytes(bytes, 4, 6), 10},
      {chunk.GetBytes(bytes, 4, 7), -1}, {chunk.GetBytes(bytes, 0, 10), 10},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].result, cases[i].expected) << "case " << i;
  }
  // Both U32 reads failed, and neither touched the target.
  EXPECT_EQ(u, 7U);
}

} // namespace
