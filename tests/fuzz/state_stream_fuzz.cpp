// The plug-in's state as a host hands it over: the VST3 wrapper's stream reader and the state chunk reader
// behind it. The first input byte shapes the host's stream (how many bytes each read delivers, whether the
// last short read answers kResultFalse); the rest is the stream's content. A state the plug-in accepted
// must save and load again to the same bytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/vst3/iplug_vst3.h"
#include "plugin/state_chunk.h"
#include "plugin/tarragon.h"
#include "test_host.h"

namespace {

using namespace Steinberg;

// A host stream that hands out at most `piece` bytes per read.
class PieceStream final : public IBStream {
public:
  PieceStream(const std::uint8_t* data, std::size_t size, int32 piece, bool shortReadFails)
      : bytes(data, data + size), piece(piece), shortReadFails(shortReadFails) {}

  tresult queryInterface(const TUID, void** obj) noexcept override {
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 addRef() noexcept override { return 1; }
  uint32 release() noexcept override { return 1; }
  tresult read(void* buffer, int32 numBytes, int32* numBytesRead) noexcept override {
    const auto left = static_cast<int32>(bytes.size() - position);
    const int32 n = std::min({numBytes, piece, left});
    if (n > 0) {
      std::memcpy(buffer, bytes.data() + position, static_cast<std::size_t>(n));
    }
    position += static_cast<std::size_t>(std::max(n, 0));
    if (numBytesRead != nullptr) {
      *numBytesRead = n;
    }
    return shortReadFails && n < numBytes ? kResultFalse : kResultOk;
  }
  tresult write(void*, int32, int32*) noexcept override { return kResultFalse; }
  tresult seek(int64, int32, int64*) noexcept override { return kResultFalse; }
  tresult tell(int64* pos) noexcept override {
    *pos = static_cast<int64>(position);
    return kResultOk;
  }

private:
  std::vector<std::uint8_t> bytes;
  std::size_t position = 0;
  int32 piece;
  bool shortReadFails;
};

std::vector<char> SavedState(iplug::IPlugVST3& wrapper) {
  vst3test::MemoryStream saved;
  if (static_cast<Vst::IComponent&>(wrapper).getState(&saved) != kResultOk) {
    std::abort();
  }
  return saved.bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  static vst3test::HostApplication host(nullptr);
  static iplug::IPlugVST3* wrapper = [] {
    auto* created = new iplug::IPlugVST3(std::make_unique<Tarragon>(iplug::InstanceInfo{}));
    if (created->initialize(&host) != kResultOk) {
      std::abort();
    }
    return created;
  }();

  const std::uint8_t shape = data[0];
  const int32 piece = (shape & 0x7F) == 0 ? 0x7FFFFFFF : (shape & 0x7F) * 7;
  PieceStream stream(data + 1, size - 1, piece, (shape & 0x80) != 0);
  auto& component = static_cast<Vst::IComponent&>(*wrapper);
  if (component.setState(&stream) == kResultOk) {
    const std::vector<char> first = SavedState(*wrapper);
    vst3test::MemoryStream again(first);
    if (component.setState(&again) != kResultOk || SavedState(*wrapper) != first) {
      std::abort();
    }
  }

  // The chunk reader alone, from every start position the input's first bytes reach.
  iplug::IByteChunk chunk;
  chunk.PutBytes(data + 1, static_cast<int>(std::min<std::size_t>(size - 1, 1 << 16)));
  for (int start = -1; start <= std::min(chunk.Size(), 9); ++start) {
    if (const auto decoded = DecodeStateChunk(chunk, start)) {
      if (decoded->end <= start || decoded->end > chunk.Size()) {
        std::abort();
      }
    }
  }
  return 0;
}
