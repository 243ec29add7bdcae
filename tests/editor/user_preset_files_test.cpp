/*
 * Tests the user preset file helpers: resolving the preset folder from XDG_DATA_HOME and HOME,
 * deriving names from paths, listing a folder, reading a file only when it looks like saved state,
 * and writing through a temporary file beside the target. Bytes builds blobs of a chosen size that
 * start with the state magic or other first bytes, and ChunkOf wraps them for the writer. Each
 * test works in its own TempFolder, and each table row is checked on its own.
 */
#include "editor/user_preset_files.h"

#include "plugin/state_chunk.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Bytes of the given size: the magic (or other first bytes), then a filler.
std::string Bytes(std::size_t size, std::uint32_t first = kStateMagic) {
  // The value goes into the first four bytes low byte first, so 0x01020304 gives 04 03 02 01.
  // Sizes under 4 keep only a prefix, and size 0 gives an empty string.
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < 4 && i < size; ++i) {
    bytes[i] = static_cast<char>((first >> (8 * i)) & 0xFF);
  }
  return bytes;
}

// Copies the bytes into a chunk, so the writer gets exactly what the test later compares with the
// file.
iplug::IByteChunk ChunkOf(const std::string& bytes) {
  iplug::IByteChunk chunk;
  chunk.PutBytes(bytes.data(), static_cast<int>(bytes.size()));
  return chunk;
}

// A relative XDG_DATA_HOME counts as unset and falls back to HOME/.local/share. With no absolute
// HOME either, the result is empty rather than a path under the root.
TEST(UserPresetDir, FollowsTheDataHomeAndNeverFallsBackToTheRoot) {
  const struct {
    const char* dataHome; // null: unset
    const char* home;
    const char* expected;
  } cases[] = {
      {"/data", "/home/u", "/data/Marble Works/Tilted Rake/Presets"},
      {"relative/data", "/home/u", "/home/u/.local/share/Marble Works/Tilted Rake/Presets"},
      {"", "/home/u", "/home/u/.local/share/Marble Works/Tilted Rake/Presets"},
      {nullptr, "/home/u", "/home/u/.local/share/Marble Works/Tilted Rake/Presets"},
      {nullptr, nullptr, ""},
      {nullptr, "", ""},
      {"data", "home", ""},
  };
  // Set with nullptr unsets the variable, as the case table's null entries expect.
  ScopedEnv dataHome("XDG_DATA_HOME");
  ScopedEnv home("HOME");
  for (const auto& c : cases) {
    dataHome.Set(c.dataHome);
    home.Set(c.home);
    EXPECT_EQ(GetUserPresetDir(), c.expected)
        << (c.dataHome ? c.dataHome : "(unset)") << " " << (c.home ? c.home : "(unset)");
  }
}

// A bare ".trpreset" keeps its whole name because its stem would be empty. A dot in a folder name
// is not read as an extension.
TEST(UserPresetNames, StemAndProposedFileName) {
  const struct {
    const char* path;
    const char* name;
  } stems[] = {
      {"/p/Pad.trpreset", "Pad"}, {"/p/a.b.trpreset", "a.b"}, {"/p/.trpreset", ".trpreset"},
      {"/p.d/plain", "plain"},    {"Bass.trpreset", "Bass"},
  };
  for (const auto& c : stems) {
    EXPECT_EQ(PresetNameOfPath(c.path), c.name) << c.path;
  }
  const struct {
    const char* shown;
    const char* proposed;
  } names[] = {
      {"Current settings", "Current settings.trpreset"},
      {"Edited: CREAM - Velvet Ladder", "Edited- CREAM - Velvet Ladder.trpreset"},
      {"Caf\xC3\xA9/x_1", "Caf---x_1.trpreset"}, // each byte of the two-byte character, and the slash
  };
  // Colons, slashes and each byte of a non-ASCII character become '-', so the proposed name never
  // adds a folder level.
  for (const auto& c : names) {
    EXPECT_EQ(DefaultPresetFileName(c.shown), c.proposed) << c.shown;
  }
}

// Only a lower-case ".trpreset" extension with a non-empty stem counts. Folders, files in
// subfolders, dangling links and FIFOs are skipped, while a link to a regular file is kept.
TEST(UserPresetListing, KeepsExactlyTheRegularPresetFilesSortedByteWise) {
  TempFolder dir;
  for (const char* name : {"b.trpreset", "B.trpreset", "a.trpreset", "Old.TRPRESET", ".trpreset", "notes.txt",
                           "c.trpreset.bak", "\xC3\xA9t\xC3\xA9.trpreset", "z.trpreset"}) {
    dir.Write(name, Bytes(340));
  }
  ASSERT_EQ(mkdir(dir.Path("x.trpreset").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.Path("sub").c_str(), 0755), 0);
  dir.Write("sub/inner.trpreset", Bytes(340));
  ASSERT_EQ(symlink(dir.Path("a.trpreset").c_str(), dir.Path("linked.trpreset").c_str()), 0);
  ASSERT_EQ(symlink(dir.Path("gone").c_str(), dir.Path("dangling.trpreset").c_str()), 0);
  ASSERT_EQ(mkfifo(dir.Path("pipe.trpreset").c_str(), 0644), 0);

  // Byte order puts 'B' (0x42) before 'a' (0x61), and the name starting with byte 0xC3 after 'z'.
  const std::vector<std::string> expected{
      dir.Path("B.trpreset"),      dir.Path("a.trpreset"), dir.Path("b.trpreset"),
      dir.Path("linked.trpreset"), dir.Path("z.trpreset"), dir.Path("\xC3\xA9t\xC3\xA9.trpreset"),
  };
  EXPECT_EQ(ListUserPresetFiles(dir.Root()), expected);
  // A trailing slash gives the same paths, with no doubled separator.
  EXPECT_EQ(ListUserPresetFiles(dir.Root() + "/"), expected);
  // A missing path, a file and an empty path all give an empty list rather than an error.
  EXPECT_TRUE(ListUserPresetFiles(dir.Path("missing")).empty());
  EXPECT_TRUE(ListUserPresetFiles(dir.Path("notes.txt")).empty());
  EXPECT_TRUE(ListUserPresetFiles("").empty());
}

// The accepted sizes 12, 340 and 65532 are each 4 more than a multiple of 8. The 4- and 8-byte
// blobs are too small, and 65540 is past the largest.
TEST(UserPresetReading, AcceptsOnlyRegularFilesOfAStateSizeWithTheMagic) {
  TempFolder dir;
  const struct {
    const char* label;
    std::string bytes;
    bool accepted;
  } cases[] = {
      {"saved", Bytes(340), true},
      {"magic and one value", Bytes(12), true},
      {"largest", Bytes(65532), true},
      {"empty", Bytes(0), false},
      {"8 bytes", Bytes(8), false},
      {"4 bytes", Bytes(4), false},
      {"341 bytes", Bytes(341), false},
      {"65540 bytes", Bytes(65540), false},
      {"foreign magic", Bytes(340, 0x31305254), false},
  };
  for (const auto& c : cases) {
    const std::string path = dir.Write(std::string(c.label) + ".trpreset", c.bytes);
    const std::optional<iplug::IByteChunk> read = ReadUserPresetBytes(path);
    ASSERT_EQ(read.has_value(), c.accepted) << c.label;
    if (read) {
      EXPECT_EQ(
          std::string(reinterpret_cast<const char*>(read->GetData()), static_cast<std::size_t>(read->Size())),
          c.bytes)
          << c.label;
    }
  }
  ASSERT_EQ(mkdir(dir.Path("folder.trpreset").c_str(), 0755), 0);
  EXPECT_FALSE(ReadUserPresetBytes(dir.Path("folder.trpreset")));
  EXPECT_FALSE(ReadUserPresetBytes(dir.Path("missing.trpreset")));
  ASSERT_EQ(symlink(dir.Path("saved.trpreset").c_str(), dir.Path("link.trpreset").c_str()), 0);
  // A link is followed on reading, unlike when listing dangling links.
  EXPECT_TRUE(ReadUserPresetBytes(dir.Path("link.trpreset")));
}

TEST(UserPresetReading, AFifoIsRefusedWithoutWaitingForAWriter) {
  TempFolder dir;
  const std::string fifo = dir.Path("pipe.trpreset");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  // Opening a FIFO for reading can block until a writer appears, so the read runs on another
  // thread and is given 5 seconds.
  auto reading = std::async(std::launch::async, [&fifo] { return ReadUserPresetBytes(fifo).has_value(); });
  if (reading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    // Free the blocked reader so the test can end, then fail.
    const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) {
      close(writer);
    }
    ADD_FAILURE() << "reading a FIFO blocked";
  }
  // get() waits for the reading thread, so the test ends only once the reader has returned.
  EXPECT_FALSE(reading.get());
}

TEST(UserPresetWriting, ReplacesTheTargetThroughATemporaryFile) {
  TempFolder dir;
  const std::string target = dir.Path("Pad.trpreset");
  const std::string temporary = target + ".writing";
  const struct {
    const char* label;
    bool targetExists;
    bool staleTemporary;
  } cases[] = {
      {"new", false, false}, {"over an old file", true, false}, {"after an interrupted save", true, true}};
  for (const auto& c : cases) {
    // Clears the previous case's result. On the first case nothing exists, and the failing unlink
    // is ignored.
    unlink(target.c_str());
    if (c.targetExists) {
      // The longer old content checks that the target is fully replaced, not overwritten in place.
      dir.Write("Pad.trpreset", "old content that is longer than the new one");
    }
    if (c.staleTemporary) {
      dir.Write("Pad.trpreset.writing", "half a preset");
    }
    const std::string bytes = Bytes(340);
    ASSERT_TRUE(WriteUserPresetBytes(target, ChunkOf(bytes))) << c.label;
    EXPECT_EQ(dir.Read("Pad.trpreset"), bytes) << c.label;
    EXPECT_FALSE(dir.Exists("Pad.trpreset.writing")) << c.label;
  }
}

TEST(UserPresetWriting, ALinkAtTheTemporaryPathIsNotFollowed) {
  TempFolder dir;
  const std::string victim = dir.Write("victim", "keep me");
  // The temporary file must replace this link, not write through it into the victim.
  ASSERT_EQ(symlink(victim.c_str(), dir.Path("Pad.trpreset.writing").c_str()), 0);
  const std::string bytes = Bytes(340);
  ASSERT_TRUE(WriteUserPresetBytes(dir.Path("Pad.trpreset"), ChunkOf(bytes)));
  EXPECT_EQ(dir.Read("victim"), "keep me");
  EXPECT_EQ(dir.Read("Pad.trpreset"), bytes);
  EXPECT_FALSE(dir.Exists("Pad.trpreset.writing"));
}

TEST(UserPresetWriting, FailuresLeaveTheTargetAndNoTemporaryFile) {
  TempFolder dir;
  // The target is a folder: the rename fails, the temporary file goes.
  ASSERT_EQ(mkdir(dir.Path("Taken.trpreset").c_str(), 0755), 0);
  dir.Write("Taken.trpreset/inside", "x");
  EXPECT_FALSE(WriteUserPresetBytes(dir.Path("Taken.trpreset"), ChunkOf(Bytes(340))));
  EXPECT_FALSE(dir.Exists("Taken.trpreset.writing"));
  EXPECT_EQ(dir.Read("Taken.trpreset/inside"), "x");
  // The folder does not exist: nothing is created.
  EXPECT_FALSE(WriteUserPresetBytes(dir.Path("none/Pad.trpreset"), ChunkOf(Bytes(340))));
  EXPECT_FALSE(dir.Exists("none"));
}

} // namespace
