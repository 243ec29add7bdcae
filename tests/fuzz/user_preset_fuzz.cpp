// User preset files as the preset bar loads them: the file reader's checks, then the plug-in's state
// reader on the bytes it let through.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "editor/user_preset_files.h"
#include "fuzz_scratch.h"
#include "plugin/tarragon.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Tarragon plugin{iplug::InstanceInfo{}};
  static const std::string path = FuzzScratchFolder() + "/fuzzed" + kUserPresetExtension;
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  if (const auto chunk = ReadUserPresetBytes(path)) {
    if (chunk->Size() != static_cast<int>(size)) {
      std::abort();
    }
    static_cast<void>(plugin.ReadStateChunk(*chunk, 0));
  }
  return 0;
}
