// Runs tarragon-render on generated WAV files: its output must be what the engine renders in-process,
// and bad command lines must fail with a message.

#include "engine/engine.h"
#include "engine/params.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Audio {
  int rateHz = 0;
  int channels = 0;
  int format = 0;
  std::vector<float> interleaved;
};

// One folder for the process's files, kept apart from processes running side by side and removed at exit.
std::string TempPath(const std::string& name) {
  static const TempFolder folder("tarragon-render");
  return folder.Path(name);
}

bool WriteWav(const std::string& path, const Audio& audio) {
  SF_INFO info{};
  info.samplerate = audio.rateHz;
  info.channels = audio.channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) {
    return false;
  }
  const auto frames = static_cast<sf_count_t>(audio.interleaved.size()) / audio.channels;
  const bool ok = sf_writef_float(file, audio.interleaved.data(), frames) == frames;
  sf_close(file);
  return ok;
}

Audio ReadWav(const std::string& path) {
  Audio audio;
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    return audio;
  }
  audio.rateHz = info.samplerate;
  audio.channels = info.channels;
  audio.format = info.format;
  audio.interleaved.resize(static_cast<std::size_t>(info.frames * info.channels));
  sf_readf_float(file, audio.interleaved.data(), info.frames);
  sf_close(file);
  return audio;
}

struct RunResult {
  int exitCode = -1;
  std::string output;
};

RunResult RunTool(const std::string& arguments) {
  const std::string log = TempPath("log.txt");
  const std::string command = std::string(TARRAGON_RENDER_TOOL) + " " + arguments + " >" + log + " 2>&1";
  const int status = std::system(command.c_str());
  RunResult result;
  result.exitCode = WEXITSTATUS(status);
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  result.output = text.str();
  return result;
}

// A stereo chirp with a little noise, read back as the tool will see it (24-bit rounding included).
Audio GeneratedInput(const std::string& path) {
  Audio audio{44100, 2, 0, {}};
  const int frames = 44100 / 4;
  std::uint32_t seed = 99;
  for (int i = 0; i < frames; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const double t = i / 44100.0;
    const double chirp = 0.4 * std::sin(2.0 * 3.141592653589793 * (100.0 + 4000.0 * t) * t);
    const double noise = 0.05 * (static_cast<double>(seed >> 8) / 8388608.0 - 1.0);
    audio.interleaved.push_back(static_cast<float>(chirp + noise));
    audio.interleaved.push_back(static_cast<float>(chirp - noise));
  }
  EXPECT_TRUE(WriteWav(path, audio));
  return ReadWav(path);
}

TEST(RenderTool, OutputIsTheEngineRenderOfTheFile) {
  const std::string inputPath = TempPath("in.wav");
  const std::string outputPath = TempPath("out.wav");
  const Audio input = GeneratedInput(inputPath);
  ASSERT_EQ(input.channels, 2);

  const RunResult run = RunTool(inputPath + " " + outputPath +
                                " CUTOFF=500 FLAVOR=COMB peak=0.8 \"KEY TRACK=0.5\" STEREO_SPREAD=0.2");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const Audio output = ReadWav(outputPath);
  EXPECT_EQ(output.rateHz, 44100);
  EXPECT_EQ(output.channels, 2);
  EXPECT_EQ(output.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  ASSERT_EQ(output.interleaved.size(), input.interleaved.size());

  std::array<double, fe::kParamCount> values{};
  for (std::size_t id = 0; id < values.size(); ++id) {
    values[id] = fe::kParamSpecs[id].defaultValue;
  }
  values[fe::kParamCutoff] = 500.0;
  values[fe::kParamFlavor] = fe::kFlavorComb;
  values[fe::kParamPeak] = 0.8;
  values[fe::kParamKeyTrack] = 0.5;
  values[fe::kParamStereoSpread] = 0.2;
  fe::Engine engine;
  engine.Prepare(44100.0, 512);
  engine.SetTempo(120.0);
  for (int id = 0; id < fe::kParamCount; ++id) {
    engine.SetParam(id, values[static_cast<std::size_t>(id)]);
  }
  const std::size_t frames = input.interleaved.size() / 2;
  std::vector<float> left(frames);
  std::vector<float> right(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    left[i] = input.interleaved[2 * i];
    right[i] = input.interleaved[2 * i + 1];
  }
  for (std::size_t pos = 0; pos < frames; pos += 512) {
    engine.Process(left.data() + pos, right.data() + pos,
                   static_cast<int>(std::min<std::size_t>(512, frames - pos)), nullptr);
  }
  int mismatches = 0;
  for (std::size_t i = 0; i < frames; ++i) {
    mismatches += output.interleaved[2 * i] == left[i] && output.interleaved[2 * i + 1] == right[i] ? 0 : 1;
  }
  EXPECT_EQ(mismatches, 0);

  // A note moves the cutoff from the frame it starts at, and not before (the call split at the note
  // only reshuffles the engine's tiny dither).
  const std::string notePath = TempPath("note.wav");
  const std::string plainPath = TempPath("plain.wav");
  ASSERT_EQ(RunTool(inputPath + " " + notePath + " SOURCE=PLAY MOVE=1 --note 0.1:84:127:0.05").exitCode, 0);
  ASSERT_EQ(RunTool(inputPath + " " + plainPath + " SOURCE=PLAY MOVE=1").exitCode, 0);
  const Audio noted = ReadWav(notePath);
  const Audio plain = ReadWav(plainPath);
  ASSERT_EQ(noted.interleaved.size(), plain.interleaved.size());
  const std::size_t noteFrame = 4410;
  double before = 0.0;
  double after = 0.0;
  for (std::size_t i = 0; i < noted.interleaved.size(); ++i) {
    const double d = std::fabs(noted.interleaved[i] - plain.interleaved[i]);
    (i / 2 < noteFrame ? before : after) = std::max(i / 2 < noteFrame ? before : after, d);
  }
  EXPECT_LT(before, 1e-4);
  EXPECT_GT(after, 0.01);

  // A note held past the end of the file, however far, sounds to the end.
  const std::string heldPath = TempPath("held.wav");
  const std::string endlessPath = TempPath("endless.wav");
  ASSERT_EQ(RunTool(inputPath + " " + heldPath + " SOURCE=PLAY MOVE=1 --note 0.1:84:127:1").exitCode, 0);
  ASSERT_EQ(RunTool(inputPath + " " + endlessPath + " SOURCE=PLAY MOVE=1 --note 0.1:84:127:1e300").exitCode,
            0);
  EXPECT_EQ(ReadWav(endlessPath).interleaved, ReadWav(heldPath).interleaved);
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The same input and settings give the same file, byte for byte, whenever it is rendered: a render can be
// checked in, compared or cached. The second render starts in a later second of the clock, so a time
// written into the file would show.
TEST(RenderTool, SameInputGivesTheSameBytes) {
  const std::string inputPath = TempPath("in_repeat.wav");
  GeneratedInput(inputPath);
  const std::string settings = " FLAVOR=ACID CUTOFF=800 PEAK=0.7 --note 0.05:60:100:0.1";
  const std::string firstPath = TempPath("first.wav");
  const std::string secondPath = TempPath("second.wav");
  ASSERT_EQ(RunTool(inputPath + " " + firstPath + settings).exitCode, 0);
  const std::time_t firstSecond = std::time(nullptr);
  while (std::time(nullptr) == firstSecond) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(RunTool(inputPath + " " + secondPath + settings).exitCode, 0);
  const std::string first = FileBytes(firstPath);
  ASSERT_FALSE(first.empty());
  const std::string second = FileBytes(secondPath);
  ASSERT_EQ(first.size(), second.size());
  const auto difference = std::mismatch(first.begin(), first.end(), second.begin());
  EXPECT_TRUE(difference.first == first.end())
      << "the renders differ at byte " << (difference.first - first.begin());
}

TEST(RenderTool, RejectsBadCommandLinesWithAMessage) {
  const std::string inputPath = TempPath("in_bad.wav");
  const std::string outputPath = TempPath("out_bad.wav");
  GeneratedInput(inputPath);
  const std::string files = inputPath + " " + outputPath + " ";
  struct Case {
    std::string arguments;
    int exitCode;
    std::string message;
  };
  const Case cases[] = {
      {files + "WIBBLE=1", 1, "unknown parameter 'WIBBLE'"},
      {files + "CUTOFF=abc", 1, "bad value 'abc' for CUTOFF"},
      {files + "CUTOFF=500Hz", 1, "bad value '500Hz'"},
      {files + "MIX=nan", 1, "bad value 'nan'"},
      {files + "PEAK=", 1, "bad value ''"},
      {files + "PEAK=1.5", 1, "outside 0..1"},
      {files + "FLAVOR=VANILLA", 1, "bad value 'VANILLA' for FLAVOR"},
      {files + "--note 0.5:200:100:1", 1, "the note must be an integer 0..127"},
      {files + "--note 0.5:60:0:1", 1, "velocity"},
      {files + "--note 0.5:60:100", 1, "time:note:velocity:length"},
      {files + "--note", 1, "--note needs a value"},
      // The file lasts 0.25 s.
      {files + "--note 0.25:60:100:1", 1, "a note at 0.25 s starts beyond the end of"},
      {files + "--note 100:60:100:1", 1, "starts beyond the end of"},
      {files + "--note 1e300:60:100:1", 1, "starts beyond the end of"},
      {files + "--speed=2", 1, "unknown option"},
      {inputPath, 1, "expected an input and an output file"},
      {TempPath("missing.wav") + " " + outputPath, 2, "cannot read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const RunResult run = RunTool(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
  }
}

} // namespace
