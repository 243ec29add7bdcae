/*
 * Moves audio between a libsndfile handle and separate left and right float arrays through a
 * buffer of kChunkFrames interleaved frames. ChunkedInput refills its buffer from the file once
 * every buffered frame has been handed out. ChunkedOutput writes its buffer to the file once it is
 * full. Both use only the first two channels, while the buffer keeps room for all `channels`.
 * Frames still in ChunkedOutput's buffer reach the file only when Flush is called.
 */
#include "tools/render/chunked_sound_file.h"

namespace render {

ChunkedInput::ChunkedInput(SNDFILE* openFile, int channelCount)
    : file(openFile), channels(static_cast<std::size_t>(channelCount)), chunk(kChunkFrames * channels) {}

bool ChunkedInput::Read(int count, float* left, float* right) {
  for (int i = 0; i < count; ++i) {
    if (next == filled) {
      const sf_count_t got = sf_readf_float(file, chunk.data(), static_cast<sf_count_t>(kChunkFrames));
      // End of file or a read error ends the call with false; frames already copied into left and
      // right stay there.
      if (got <= 0) {
        return false;
      }
      filled = static_cast<std::size_t>(got);
      next = 0;
    }
    left[i] = chunk[next * channels];
    if (right != nullptr) {
      right[i] = chunk[next * channels + 1];
    }
    ++next;
  }
  return true;
}

ChunkedOutput::ChunkedOutput(SNDFILE* openFile, int channelCount)
    : file(openFile), channels(static_cast<std::size_t>(channelCount)), chunk(kChunkFrames * channels) {}

bool ChunkedOutput::Write(int count, const float* left, const float* right) {
  for (int i = 0; i < count; ++i) {
    if (filled == kChunkFrames && !Flush()) {
      return false;
    }
    chunk[filled * channels] = left[i];
    if (right != nullptr) {
      chunk[filled * channels + 1] = right[i];
    }
    ++filled;
  }
  return true;
}

bool ChunkedOutput::Flush() {
  const auto frames = static_cast<sf_count_t>(filled);
  // The count is reset before writing, so a short write drops the chunk instead of retrying it.
  filled = 0;
  return sf_writef_float(file, chunk.data(), frames) == frames;
}

} // namespace render
