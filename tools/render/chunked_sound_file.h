#pragma once

// A sound file read or written a chunk of frames at a time, one channel apart from the other on the
// caller's side: what the renderer holds stays the same whatever the file's length.

#include <sndfile.h>

#include <cstddef>
#include <vector>

namespace render {

// Frames read or written at a time: 128 KiB of stereo floats, few enough calls to libsndfile.
inline constexpr std::size_t kChunkFrames = 16384;

// The input in chunks far larger than one call's frames; a call may take frames from two chunks.
class ChunkedInput {
public:
  // `openFile` open for reading with 1 or 2 channels, not owned.
  ChunkedInput(SNDFILE* openFile, int channelCount);

  // The next `count` frames, the channels apart (right only for stereo); false when the file ends first.
  [[nodiscard]] bool Read(int count, float* left, float* right);

private:
  SNDFILE* file;
  std::size_t channels;
  std::vector<float> chunk;
  std::size_t filled = 0; // frames in chunk
  std::size_t next = 0;   // the first of them not read yet
};

// The output gathered into chunks of the same size, each written at once.
class ChunkedOutput {
public:
  // `openFile` open for writing with 1 or 2 channels, not owned.
  ChunkedOutput(SNDFILE* openFile, int channelCount);

  // False when writing failed.
  [[nodiscard]] bool Write(int count, const float* left, const float* right);
  // Writes what is gathered; false when that failed. Call it after the last Write.
  [[nodiscard]] bool Flush();

private:
  SNDFILE* file;
  std::size_t channels;
  std::vector<float> chunk;
  std::size_t filled = 0;
};

} // namespace render
