#pragma once

// User preset files on disk: the per-user folder, its listing, and the bytes of one file written
// through a temporary ".writing" file and read back with the checks that keep a stray file (a huge
// file, a FIFO, a folder, foreign bytes) from reaching the state reader. Every failure is a plain
// "no": the preset bar reports nothing to the user. UI thread (nothing here is shared).

#include "framework/core/ibytechunk.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* kUserPresetExtension = ".trpreset";
// Larger files are never user presets (a saved one has 340 bytes).
inline constexpr long kMaxUserPresetBytes = 65536;

// The folder: $XDG_DATA_HOME when it is set and absolute, else $HOME/.local/share when HOME is absolute,
// followed by "/Marble Works/Tilted Rake/Presets"; empty when there is no usable home, so that no folder
// is ever made or listed at the root. Any thread.
[[nodiscard]] std::string GetUserPresetDir();

// Full paths of the folder's entries (not those of subfolders) that are regular files, links followed,
// whose extension is exactly ".trpreset", sorted byte-wise. Empty when the folder cannot be read.
[[nodiscard]] std::vector<std::string> ListUserPresetFiles(const std::string& folder);

// A file's preset name: its file name without the extension, which starts at the last dot unless that
// dot opens the name.
[[nodiscard]] std::string PresetNameOfPath(std::string_view path);

// The name the save prompt proposes for a displayed preset name: every byte that is not an ASCII letter,
// digit, space, '-' or '_' becomes '-', then ".trpreset".
[[nodiscard]] std::string DefaultPresetFileName(std::string_view displayName);

// `path` itself when its file name ends in the extension exactly (case counts, as for the listing), else
// path + ".trpreset": a name typed without it would be saved where the menu never lists it.
[[nodiscard]] std::string WithUserPresetExtension(const std::string& path);

// The outcome of a write: true when written, else the system's error number of the step that failed.
struct PresetWriteResult {
  int error = 0;
  explicit operator bool() const { return error == 0; }
};

// Writes the chunk to path + ".writing" (created afresh, never through a link found there) and moves it
// over path. On any failure the temporary file is removed and the target stays as it was.
[[nodiscard]] PresetWriteResult WriteUserPresetBytes(const std::string& path, const iplug::IByteChunk& chunk);

// The bytes of a user preset file: a regular file (links followed, opened without blocking) of 12 to
// 65536 bytes, 4 more than a multiple of 8, starting with the state magic. Nothing otherwise.
[[nodiscard]] std::optional<iplug::IByteChunk> ReadUserPresetBytes(const std::string& path);
