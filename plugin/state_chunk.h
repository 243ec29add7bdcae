#pragma once

// The plug-in's state bytes: the magic "TR01" (0x54523031, written little-endian: 31 30 52 54) and the 42
// parameter values as little-endian doubles in ParamId order, 340 bytes. The perform parameters 33..41 are
// never saved: they are written and read back as their defaults. The reader also accepts bare values
// without the magic, fewer values (older states) and more values (the first 42 count).

#include <array>
#include <cstdint>
#include <optional>

#include "engine/params.h"
#include "framework/core/ibytechunk.h"

inline constexpr std::uint32_t kStateMagic = 0x54523031;
inline constexpr int kStateChunkSize = 4 + 8 * fe::kParamCount;

using ParamValues = std::array<double, fe::kParamCount>;

// The kParamSpecs defaults of all 42 parameters.
[[nodiscard]] ParamValues DefaultParamValues();

// Sets entries 33..41 to their defaults, leaves the others.
void ResetPerformValues(ParamValues& values);

// Appends one StateChunk of values (perform entries written as defaults).
void AppendStateChunk(iplug::IByteChunk& chunk, const ParamValues& values);

// A state the reader accepted: the 42 values after the older-form fix-ups (PING 0, perform defaults), and
// the position just after what it consumed.
struct DecodedState {
  ParamValues values{};
  int end = 0;
};

// Reads a state from startPos without reading past the chunk. Nothing when the data is rejected: start
// outside the data, no bytes, 4 extra bytes without the magic, not a whole number of doubles, no value,
// or any value that is not finite.
[[nodiscard]] std::optional<DecodedState> DecodeStateChunk(const iplug::IByteChunk& chunk, int startPos);
