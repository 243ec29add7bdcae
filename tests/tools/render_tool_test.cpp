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
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The tool's render as it would be made holding the whole file: the engine called on the whole file in
// 512-frame calls, each also ended where a note starts or ends, then written as the tool writes its files.
struct RenderedNote {
  double startSeconds;
  int note;
  int velocity;
  double lengthSeconds;
};

bool WriteWholeFileRender(const std::string& inputPath, const std::string& outputPath,
                          const std::array<double, fe::kParamCount>& values,
                          const std::vector<RenderedNote>& notes) {
  Audio audio = ReadWav(inputPath);
  const auto channels = static_cast<std::size_t>(audio.channels);
  const std::size_t frames = audio.interleaved.size() / channels;
  std::vector<float> left(frames);
  std::vector<float> right(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    left[i] = audio.interleaved[i * channels];
    right[i] = audio.interleaved[i * channels + channels - 1];
  }
  struct Change {
    long long frame;
    bool on;
    int note;
    double velocity;
  };
  std::vector<Change> changes;
  const double duration = static_cast<double>(frames) / audio.rateHz;
  for (const RenderedNote& n : notes) {
    const double end = std::min(n.startSeconds + n.lengthSeconds, duration);
    changes.push_back({std::llround(n.startSeconds * audio.rateHz), true, n.note, n.velocity / 127.0});
    changes.push_back({std::llround(end * audio.rateHz), false, n.note, 0.0});
  }
  std::stable_sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) {
    return a.frame != b.frame ? a.frame < b.frame : (!a.on && b.on);
  });
  fe::Engine engine;
  engine.Prepare(audio.rateHz, 512);
  engine.SetTempo(120.0);
  for (int id = 0; id < fe::kParamCount; ++id) {
    engine.SetParam(id, values[static_cast<std::size_t>(id)]);
  }
  std::size_t next = 0;
  for (long long pos = 0; pos < static_cast<long long>(frames);) {
    for (; next < changes.size() && changes[next].frame <= pos; ++next) {
      if (changes[next].on) {
        engine.NoteOn(changes[next].note, changes[next].velocity);
      } else {
        engine.NoteOff(changes[next].note);
      }
    }
    long long end = std::min(static_cast<long long>(frames), pos + 512);
    if (next < changes.size()) {
      end = std::min(end, changes[next].frame);
    }
    engine.Process(left.data() + pos, channels == 2 ? right.data() + pos : nullptr,
                   static_cast<int>(end - pos), nullptr);
    pos = end;
  }
  for (std::size_t i = 0; i < frames; ++i) {
    audio.interleaved[i * channels] = left[i];
    if (channels == 2) {
      audio.interleaved[i * channels + 1] = right[i];
    }
  }
  SF_INFO info{};
  info.samplerate = audio.rateHz;
  info.channels = audio.channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(outputPath.c_str(), SFM_WRITE, &info);
  if (file == nullptr) {
    return false;
  }
  sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  const bool ok = sf_writef_float(file, audio.interleaved.data(), static_cast<sf_count_t>(frames)) ==
                  static_cast<sf_count_t>(frames);
  sf_close(file);
  return ok;
}

// A file many times longer than what the tool holds at once, with notes that start and end inside calls,
// across the edges of the engine's calls and of what the tool reads at a time, overlap, and last past the
// end: the tool's file is, byte for byte, the render of the whole file held at once.
TEST(RenderTool, ALongFileRendersToTheBytesOfTheWholeFileHeldAtOnce) {
  const std::vector<RenderedNote> notes = {
      {0.37, 60, 100, 0.02}, {0.7431, 64, 90, 0.4}, {1.0, 67, 127, 0.0119}, {1.48625, 72, 60, 0.74},
      {1.9, 48, 110, 5.0},   {2.3, 72, 80, 0.3},    {2.6001, 60, 30, 0.25},
  };
  std::string noteArguments;
  for (const RenderedNote& n : notes) {
    std::ostringstream text;
    text.precision(17);
    text << " --note " << n.startSeconds << ':' << n.note << ':' << n.velocity << ':' << n.lengthSeconds;
    noteArguments += text.str();
  }
  std::array<double, fe::kParamCount> values{};
  for (std::size_t id = 0; id < values.size(); ++id) {
    values[id] = fe::kParamSpecs[id].defaultValue;
  }
  values[fe::kParamFlavor] = fe::kFlavorAcid;
  values[fe::kParamCutoff] = 800.0;
  values[fe::kParamPeak] = 0.7;
  values[fe::kParamSource] = fe::kSourcePlay;
  values[fe::kParamMove] = 1.0;
  const std::string settings = " FLAVOR=ACID CUTOFF=800 PEAK=0.7 SOURCE=PLAY MOVE=1" + noteArguments;

  for (const int channels : {2, 1}) {
    SCOPED_TRACE(channels == 2 ? "stereo" : "mono");
    Audio audio{48000, channels, 0, {}};
    std::uint32_t seed = 7;
    for (int i = 0; i < 48000 * 3; ++i) {
      seed = seed * 1664525u + 1013904223u;
      const double saw = 0.3 * (std::fmod(i * 110.0 / 48000.0, 1.0) - 0.5);
      const double noise = 0.1 * (static_cast<double>(seed >> 8) / 8388608.0 - 1.0);
      for (int c = 0; c < channels; ++c) {
        audio.interleaved.push_back(static_cast<float>(c == 0 ? saw + noise : saw - noise));
      }
    }
    const std::string inputPath = TempPath("long_in.wav");
    const std::string toolPath = TempPath("long_tool.wav");
    const std::string wholePath = TempPath("long_whole.wav");
    ASSERT_TRUE(WriteWav(inputPath, audio));
    const RunResult run = RunTool(inputPath + " " + toolPath + settings);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ASSERT_TRUE(WriteWholeFileRender(inputPath, wholePath, values, notes));
    const std::string tool = FileBytes(toolPath);
    const std::string whole = FileBytes(wholePath);
    ASSERT_GT(whole.size(), 48000u * 3u * 4u * static_cast<unsigned>(channels));
    ASSERT_EQ(tool.size(), whole.size());
    const auto difference = std::mismatch(tool.begin(), tool.end(), whole.begin());
    EXPECT_TRUE(difference.first == tool.end())
        << "the renders differ at byte " << (difference.first - tool.begin());

    // A file rendered onto itself: it is read while the render is written, and replaced once whole.
    const std::string inPlacePath = TempPath("long_in_place.wav");
    ASSERT_TRUE(WriteWav(inPlacePath, audio));
    const RunResult inPlace = RunTool(inPlacePath + " " + inPlacePath + settings);
    ASSERT_EQ(inPlace.exitCode, 0) << inPlace.output;
    EXPECT_TRUE(FileBytes(inPlacePath) == whole) << "a file rendered onto itself differs from its render";
  }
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
      // The render's temporary name, beside the output, is longer than a file name may be: the message
      // says why, for any user.
      {inputPath + " " + TempPath(std::string(250, 'o') + ".wav"), 2, "File name too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const RunResult run = RunTool(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
  }
}

// The render takes the output's place as the file that was there would have been written over: through a
// link to wherever it leads, with the mode the user gave the file; a new file gets the mode any program's
// new file gets.
TEST(RenderTool, TheRenderTakesTheOutputsPlaceThroughLinksAndWithItsMode) {
  namespace fs = std::filesystem;
  const std::string inputPath = TempPath("in_place.wav");
  GeneratedInput(inputPath);
  const std::string settings = " FLAVOR=CREAM CUTOFF=700";
  const std::string referencePath = TempPath("reference.wav");
  ASSERT_EQ(RunTool(inputPath + " " + referencePath + settings).exitCode, 0);
  const std::string reference = FileBytes(referencePath);
  const fs::path folder = TempPath("outputs");
  const fs::path output = folder / "out.wav";
  const fs::path elsewhere = folder / "kept" / "take.wav";
  const mode_t umaskNow = ::umask(022);
  ::umask(umaskNow);
  const auto old = [](const fs::path& path, fs::perms mode) {
    std::ofstream(path) << "old";
    fs::permissions(path, mode);
  };
  const struct {
    const char* label;
    std::function<void()> arrange;
    bool link;      // out.wav stays a link to `elsewhere`
    fs::perms mode; // of the file that holds the render
  } cases[] = {
      {"a new file", [] {}, false, fs::perms(0666 & ~umaskNow)},
      {"a file readable by its group", [&] { old(output, fs::perms(0640)); }, false, fs::perms(0640)},
      {"a link to a file",
       [&] {
         old(elsewhere, fs::perms(0600));
         fs::create_symlink("kept/take.wav", output);
       },
       true, fs::perms(0600)},
      {"a link to a file not made yet", [&] { fs::create_symlink(elsewhere, output); }, true,
       fs::perms(0666 & ~umaskNow)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(folder);
    fs::create_directories(elsewhere.parent_path());
    c.arrange();
    const RunResult run = RunTool(inputPath + " " + output.string() + settings);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(fs::is_symlink(output), c.link);
    const fs::path holder = c.link ? elsewhere : output;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(holder)));
    EXPECT_TRUE(FileBytes(holder.string()) == reference);
    EXPECT_EQ(fs::status(holder).permissions(), c.mode);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2)
        << "nothing but out.wav and the link's folder";
  }
}

// Ctrl+C or a SIGTERM in the middle of a long render leaves no partial render behind: the temporary file
// goes, the output stays as it was, and the tool ends as killed by that signal, as a shell expects.
TEST(RenderTool, AnInterruptedRenderRemovesItsTemporaryFile) {
  namespace fs = std::filesystem;
  const std::string inputPath = TempPath("in_long.wav");
  Audio audio{48000, 2, 0, {}};
  for (int i = 0; i < 48000 * 30; ++i) {
    const float saw = static_cast<float>(0.3 * (std::fmod(i * 110.0 / 48000.0, 1.0) - 0.5));
    audio.interleaved.push_back(saw);
    audio.interleaved.push_back(-saw);
  }
  ASSERT_TRUE(WriteWav(inputPath, audio));
  const fs::path folder = TempPath("interrupted");
  const fs::path output = folder / "out.wav";
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(::strsignal(signal));
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(output) << "old";
    // The slowest flavor at 4x: seconds of work, far more than the wait for the temporary file.
    const std::string tool = TARRAGON_RENDER_TOOL;
    const std::string outputText = output.string();
    std::vector<const char*> argv = {tool.c_str(),    inputPath.c_str(), outputText.c_str(),
                                     "FLAVOR=SCREAM", "PROCESSING=1",    nullptr};
    pid_t child = 0;
    ASSERT_EQ(
        ::posix_spawn(&child, tool.c_str(), nullptr, nullptr, const_cast<char* const*>(argv.data()), environ),
        0);
    const auto temporaryExists = [&] {
      for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename() != "out.wav") {
          return true;
        }
      }
      return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool seen = false;
    while (!(seen = temporaryExists()) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(seen) << "the render's temporary file never appeared";
    ::kill(child, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
    EXPECT_FALSE(temporaryExists()) << "a partial render was left behind";
    EXPECT_EQ(FileBytes(output.string()), "old");
  }
}

} // namespace
