/*
 * Numbers are written and read byte by byte through shifts, least significant byte first, so the
 * layout does not depend on the machine's byte order; doubles go through their 64-bit pattern.
 * Readers check bounds before touching the data and return -1 on failure, else the position after
 * what they read, so reads can be chained.
 */
#include "framework/core/ibytechunk.h"

#include <bit>
#include <cstring>

namespace iplug {
namespace {

// Byte i holds bits 8i to 8i+7: 0x01020304 appends 04 03 02 01.
template <typename Unsigned>
void AppendLittleEndian(std::vector<std::uint8_t>& bytes, Unsigned value) {
  for (unsigned i = 0; i < sizeof(Unsigned); ++i) {
    bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
}

template <typename Unsigned>
Unsigned ReadLittleEndian(const std::uint8_t* p) {
  Unsigned value = 0;
  for (unsigned i = 0; i < sizeof(Unsigned); ++i) {
    value = static_cast<Unsigned>(value | (static_cast<Unsigned>(p[i]) << (8 * i)));
  }
  return value;
}

} // namespace

void IByteChunk::Resize(int size) {
  // A negative size becomes 0 instead of converting to a huge size_t.
  bytes.resize(size > 0 ? static_cast<std::size_t>(size) : 0U, 0);
}

int IByteChunk::PutBytes(const void* data, int size) {
  if (size > 0 && data != nullptr) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
  }
  return Size();
}

int IByteChunk::GetBytes(void* out, int size, int startPos) const {
  // Written as Size() - startPos < size so that the check cannot overflow the way startPos + size
  // could.
  if (startPos < 0 || size < 0 || startPos > Size() || Size() - startPos < size) {
    return -1;
  }
  if (size > 0) {
    std::memcpy(out, bytes.data() + startPos, static_cast<std::size_t>(size));
  }
  return startPos + size;
}

int IByteChunk::PutU32(std::uint32_t value) {
  AppendLittleEndian(bytes, value);
  return Size();
}

int IByteChunk::PutI32(std::int32_t value) {
  // Stored as its two's-complement bit pattern and cast back by GetI32, so -1 round-trips as FF FF
  // FF FF.
  return PutU32(static_cast<std::uint32_t>(value));
}

int IByteChunk::PutDouble(double value) {
  AppendLittleEndian(bytes, std::bit_cast<std::uint64_t>(value));
  return Size();
}

int IByteChunk::GetU32(std::uint32_t& value, int startPos) const {
  if (startPos < 0 || startPos > Size() || Size() - startPos < 4) {
    return -1;
  }
  value = ReadLittleEndian<std::uint32_t>(bytes.data() + startPos);
  return startPos + 4;
}

int IByteChunk::GetI32(std::int32_t& value, int startPos) const {
  std::uint32_t raw = 0;
  const int next = GetU32(raw, startPos);
  if (next >= 0) {
    value = static_cast<std::int32_t>(raw);
  }
  return next;
}

int IByteChunk::GetDouble(double& value, int startPos) const {
  if (startPos < 0 || startPos > Size() || Size() - startPos < 8) {
    return -1;
  }
  // bit_cast restores the exact bits that PutDouble wrote.
  value = std::bit_cast<double>(ReadLittleEndian<std::uint64_t>(bytes.data() + startPos));
  return startPos + 8;
}

} // namespace iplug
