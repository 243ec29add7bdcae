/*
 * Writes and reads the state bytes. AppendStateChunk writes the magic, then every value with the
 * perform entries reset. DecodeStateChunk detects the magic if present, trims the byte count,
 * reads up to 42 doubles over the defaults and applies the older-state fix-ups.
 */
#include "plugin/state_chunk.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kFirstPerformParam = fe::kParamPerfXy;
// Byte counts of bare values below which a parameter is missing from an older state.
constexpr int kBytesWithStereoSpread = 8 * (fe::kParamStereoSpread + 1);
constexpr int kBytesWithTwinDual = 8 * (fe::kParamTwinDual + 1);

bool StartsWithMagic(const iplug::IByteChunk& chunk, int pos) {
  std::uint32_t word = 0;
  // A negative return means the four bytes could not be read.
  return chunk.GetU32(word, pos) >= 0 && word == kStateMagic;
}

} // namespace

ParamValues DefaultParamValues() {
  ParamValues values{};
  for (int i = 0; i < fe::kParamCount; ++i) {
    values[static_cast<std::size_t>(i)] = fe::kParamSpecs[static_cast<std::size_t>(i)].defaultValue;
  }
  return values;
}

void ResetPerformValues(ParamValues& values) {
  for (int i = kFirstPerformParam; i < fe::kParamCount; ++i) {
    values[static_cast<std::size_t>(i)] = fe::kParamSpecs[static_cast<std::size_t>(i)].defaultValue;
  }
}

void AppendStateChunk(iplug::IByteChunk& chunk, const ParamValues& values) {
  ParamValues saved = values;
  ResetPerformValues(saved);
  chunk.PutU32(kStateMagic);
  for (const double value : saved) {
    chunk.PutDouble(value);
  }
}

std::optional<DecodedState> DecodeStateChunk(const iplug::IByteChunk& chunk, int startPos) {
  if (startPos < 0 || startPos > chunk.Size()) {
    return std::nullopt;
  }
  int avail = chunk.Size() - startPos;
  const bool magic = avail >= 4 && StartsWithMagic(chunk, startPos);
  if (magic) {
    // A partial value after the last whole one is not ours: the host's bypass flag follows the chunk.
    avail = 4 + 8 * ((avail - 4) / 8);
  }
  if (avail <= 0) {
    return std::nullopt;
  }
  int valuesPos = startPos;
  int valueBytes = avail;
  // With the magic, avail is always 4 plus whole doubles, so a remainder of 4 marks the magic;
  // bare values must be a multiple of 8.
  if (avail % 8 == 4) {
    if (!magic) {
      return std::nullopt;
    }
    valuesPos += 4;
    valueBytes -= 4;
  }
  if (valueBytes <= 0 || valueBytes % 8 != 0) {
    return std::nullopt;
  }

  DecodedState state;
  state.values = DefaultParamValues();
  // Example: 50 stored doubles read only the first 42, yet end covers all 50.
  const int count = std::min(valueBytes / 8, fe::kParamCount);
  for (int i = 0; i < count; ++i) {
    if (chunk.GetDouble(state.values[static_cast<std::size_t>(i)], valuesPos + 8 * i) < 0) {
      return std::nullopt;
    }
  }
  if (!std::all_of(state.values.begin(), state.values.end(), [](double v) { return std::isfinite(v); })) {
    return std::nullopt;
  }
  // A state without STEREO SPREAD or TWIN DUAL gets 0 for it, not the spec default.
  if (valueBytes < kBytesWithStereoSpread) {
    state.values[fe::kParamStereoSpread] = 0.0;
  }
  if (valueBytes < kBytesWithTwinDual) {
    state.values[fe::kParamTwinDual] = 0.0;
  }
  // PING is never restored as pressed.
  state.values[fe::kParamPing] = 0.0;
  ResetPerformValues(state.values);
  state.end = startPos + avail;
  return state;
}
