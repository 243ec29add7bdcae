#pragma once

// A growable byte chunk whose numbers are always stored little-endian, whatever the machine, so that
// states and presets written on one machine read the same on any other.

#include <cstdint>
#include <vector>

namespace iplug {

class IByteChunk {
public:
  IByteChunk() = default;

  // Bytes held. Any thread (the chunk itself is not shared between threads).
  [[nodiscard]] int Size() const { return static_cast<int>(bytes.size()); }
  [[nodiscard]] const std::uint8_t* GetData() const { return bytes.data(); }
  [[nodiscard]] std::uint8_t* GetData() { return bytes.data(); }

  // Drops all bytes. Any thread.
  void Clear() { bytes.clear(); }

  // Sets the size; new bytes are 0. A negative size counts as 0. Any thread.
  void Resize(int size);

  // Appends size bytes; returns the new size. Any thread.
  int PutBytes(const void* data, int size);

  // Copies size bytes from startPos into out; returns the position after them, or -1 (out untouched)
  // when startPos is negative or fewer than size bytes remain. Any thread.
  [[nodiscard]] int GetBytes(void* out, int size, int startPos) const;

  // Appenders of little-endian numbers; each returns the new size. Any thread.
  int PutU32(std::uint32_t value);
  int PutI32(std::int32_t value);
  int PutDouble(double value);

  // Readers of little-endian numbers at startPos; each returns the position after the number, or -1
  // (value untouched) when it does not fit. Any thread.
  [[nodiscard]] int GetU32(std::uint32_t& value, int startPos) const;
  [[nodiscard]] int GetI32(std::int32_t& value, int startPos) const;
  [[nodiscard]] int GetDouble(double& value, int startPos) const;

private:
  std::vector<std::uint8_t> bytes;
};

} // namespace iplug
