// tarragon-render: filters a WAV file through the engine, as the plug-in would, and writes a 32-bit
// float WAV. It reads, filters and writes the file a chunk at a time, so that its memory stays the same
// whatever the file's length. Exit status: 0 done, 1 bad command line (a note starting beyond the input file
// included), 2 a file could not be read or written.

#include "engine/engine.h"
#include "tools/render/chunked_sound_file.h"
#include "tools/render/interruption.h"
#include "tools/render/pending_output.h"
#include "tools/render/render_args.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kBlockFrames = 512;

struct SoundFile {
  SNDFILE* handle = nullptr;
  ~SoundFile() {
    if (handle != nullptr) {
      sf_close(handle);
    }
  }
};

struct NoteChange {
  long long frame = 0;
  bool on = false;
  int note = 0;
  double velocity = 0.0;
};

// Notes start within the file (checked before); one held past the end is released at the end, which
// also keeps every frame number far inside the range of llround.
std::vector<NoteChange> NoteChanges(const std::vector<render::NoteEvent>& notes, double rateHz,
                                    double durationSeconds) {
  std::vector<NoteChange> changes;
  for (const render::NoteEvent& n : notes) {
    const double endSeconds = std::min(n.startSeconds + n.lengthSeconds, durationSeconds);
    const auto start = static_cast<long long>(std::llround(n.startSeconds * rateHz));
    const auto end = static_cast<long long>(std::llround(endSeconds * rateHz));
    changes.push_back({start, true, n.note, n.velocity / 127.0});
    changes.push_back({end, false, n.note, 0.0});
  }
  // A note that ends where another begins is released first, so a repeated note sounds again.
  std::stable_sort(changes.begin(), changes.end(), [](const NoteChange& a, const NoteChange& b) {
    return a.frame != b.frame ? a.frame < b.frame : (!a.on && b.on);
  });
  return changes;
}

enum class RenderStatus { Done, InputEndedEarly, WriteFailed, Interrupted };

// Calls of at most kBlockFrames, each also ended where a note starts or ends; the calls do not depend on
// how the file is read, so a render is the same whatever the chunk size.
RenderStatus Render(fe::Engine& engine, long long frames, render::ChunkedInput& input,
                    render::ChunkedOutput& output, bool stereo, const std::vector<NoteChange>& changes) {
  std::array<float, kBlockFrames> left{};
  std::array<float, kBlockFrames> right{};
  float* const rightOrNull = stereo ? right.data() : nullptr;
  std::size_t next = 0;
  long long pos = 0;
  while (pos < frames) {
    if (render::Interrupted()) {
      return RenderStatus::Interrupted;
    }
    while (next < changes.size() && changes[next].frame <= pos) {
      const NoteChange& c = changes[next++];
      if (c.on) {
        engine.NoteOn(c.note, c.velocity);
      } else {
        engine.NoteOff(c.note);
      }
    }
    long long end = std::min(frames, pos + kBlockFrames);
    if (next < changes.size()) {
      end = std::min(end, changes[next].frame);
    }
    const int count = static_cast<int>(end - pos);
    if (!input.Read(count, left.data(), rightOrNull)) {
      return RenderStatus::InputEndedEarly;
    }
    engine.Process(left.data(), rightOrNull, count, nullptr);
    if (!output.Write(count, left.data(), rightOrNull)) {
      return RenderStatus::WriteFailed;
    }
    pos = end;
  }
  return output.Flush() ? RenderStatus::Done : RenderStatus::WriteFailed;
}

} // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const render::ParseResult parsed = render::ParseArguments(args);
  if (!parsed.ok) {
    std::fprintf(stderr, "tarragon-render: %s\n%s", parsed.error.c_str(), render::UsageText());
    return 1;
  }
  const render::RenderRequest& request = parsed.request;

  SF_INFO inInfo{};
  SoundFile input;
  input.handle = sf_open(request.inputPath.c_str(), SFM_READ, &inInfo);
  if (input.handle == nullptr) {
    std::fprintf(stderr, "tarragon-render: cannot read '%s': %s\n", request.inputPath.c_str(),
                 sf_strerror(nullptr));
    return 2;
  }
  if (inInfo.channels < 1 || inInfo.channels > 2) {
    std::fprintf(stderr, "tarragon-render: '%s' has %d channels; only mono and stereo are filtered\n",
                 request.inputPath.c_str(), inInfo.channels);
    return 2;
  }
  const double rateHz = inInfo.samplerate;
  const double durationSeconds = static_cast<double>(inInfo.frames) / rateHz;
  for (const render::NoteEvent& n : request.notes) {
    if (!(n.startSeconds < durationSeconds)) {
      std::fprintf(stderr, "tarragon-render: a note at %g s starts beyond the end of '%s' (%g s)\n",
                   n.startSeconds, request.inputPath.c_str(), durationSeconds);
      return 1;
    }
  }
  auto engine = std::make_unique<fe::Engine>();
  engine->Prepare(rateHz, kBlockFrames);
  engine->SetTempo(120.0);
  for (int id = 0; id < fe::kParamCount; ++id) {
    engine->SetParam(id, request.params[static_cast<std::size_t>(id)]);
  }

  SF_INFO outInfo{};
  outInfo.samplerate = inInfo.samplerate;
  outInfo.channels = inInfo.channels;
  outInfo.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  // Noted before the render's file exists, so that it never outlives an interruption.
  render::NoteInterruptions();
  render::PendingOutput output(request.outputPath);
  SNDFILE* const outputFile = output.Open(outInfo);
  if (outputFile == nullptr) {
    output.Discard();
    if (render::Interrupted()) {
      render::EndAsInterrupted();
    }
    std::fprintf(stderr, "tarragon-render: cannot write '%s': %s\n", request.outputPath.c_str(),
                 output.Failure().c_str());
    return 2;
  }
  // libsndfile's PEAK chunk carries the time of writing, which would make two renders of the same input
  // differ; the peaks it holds are not worth that.
  sf_command(outputFile, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);

  render::ChunkedInput in(input.handle, inInfo.channels);
  render::ChunkedOutput out(outputFile, inInfo.channels);
  switch (Render(*engine, inInfo.frames, in, out, inInfo.channels == 2,
                 NoteChanges(request.notes, rateHz, durationSeconds))) {
  case RenderStatus::Done:
    break;
  case RenderStatus::InputEndedEarly:
    std::fprintf(stderr, "tarragon-render: '%s' ended early\n", request.inputPath.c_str());
    return 2;
  case RenderStatus::WriteFailed:
    std::fprintf(stderr, "tarragon-render: writing '%s' failed\n", request.outputPath.c_str());
    return 2;
  case RenderStatus::Interrupted:
    break;
  }
  if (render::Interrupted()) {
    output.Discard();
    render::EndAsInterrupted();
  }
  if (!output.Keep()) {
    std::fprintf(stderr, "tarragon-render: writing '%s' failed: %s\n", request.outputPath.c_str(),
                 output.Failure().c_str());
    return 2;
  }
  return 0;
}
