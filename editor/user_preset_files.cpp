/*
 * Finds the per-user preset folder from the environment, lists the preset files in it, turns paths
 * into preset names and save-prompt names, and moves a preset's bytes to and from disk.
 * ExtensionDot and FileNameOf are shared by the listing, the naming and the extension check, so
 * all three agree on where a name's extension starts. Reading checks the open descriptor's type,
 * size and leading magic before handing the bytes on. Every failure comes back as an empty result
 * or an error number, never an exception.
 */
#include "editor/user_preset_files.h"

#include "framework/core/replace_file.h"
#include "plugin/state_chunk.h"
#include "product_info.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The maker's folder, then the product's, under the user's data folder.
std::string PresetSubfolder() {
  return std::string("/") + product::kMakerName + "/" + product::kName + "/Presets";
}
// The smallest size ReadUserPresetBytes accepts; with its 8k+4 rule this refuses a 4-byte file,
// which would otherwise pass.
constexpr long kMinUserPresetBytes = 12;

bool IsAbsolute(const char* path) {
  // An unset variable (null) and a relative value are both refused, so the folder never depends on
  // the working directory.
  return path != nullptr && path[0] == '/';
}

// The position of the extension's dot in a file name, or npos when it has none.
std::size_t ExtensionDot(std::string_view fileName) {
  // Without this, ".." would report its second dot as an extension.
  if (fileName == "." || fileName == "..") {
    return std::string_view::npos;
  }
  const std::size_t dot = fileName.rfind('.');
  // A leading dot opens a hidden name rather than an extension: ".trpreset" alone is neither
  // listed nor shortened, while "a.b.trpreset" yields "a.b".
  return (dot == 0) ? std::string_view::npos : dot;
}

std::string_view FileNameOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool ReadAll(int fd, std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t got = read(fd, data, size);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    // A return of 0 is end of file before size bytes arrived.
    if (got <= 0) {
      return false; // an error, or the file shrank under us
    }
    data += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

// Closes the descriptor when the scope ends.
struct FileHandle {
  int fd = -1;
  explicit FileHandle(int descriptor) : fd(descriptor) {}
  ~FileHandle() {
    if (fd >= 0) {
      close(fd);
    }
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
};

} // namespace

std::string GetUserPresetDir() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (IsAbsolute(dataHome)) {
    return std::string(dataHome) + PresetSubfolder();
  }
  const char* home = std::getenv("HOME");
  if (IsAbsolute(home)) {
    return std::string(home) + "/.local/share" + PresetSubfolder();
  }
  return {};
}

std::vector<std::string> ListUserPresetFiles(const std::string& folder) {
  std::vector<std::string> paths;
  if (folder.empty()) {
    return paths;
  }
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) {
    return paths;
  }
  // Avoids a doubled slash when the folder already ends in one.
  const std::string prefix = folder.back() == '/' ? folder : folder + '/';
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    const std::size_t dot = ExtensionDot(name);
    // The comparison is exact and case-sensitive: "x.TRPRESET" and "x.trpreset.bak" are both
    // skipped.
    if (dot == std::string_view::npos || name.substr(dot) != kUserPresetExtension) {
      continue;
    }
    std::string path = prefix + std::string(name);
    struct stat info {};
    // stat follows links, so a link to a regular file is listed, while folders and broken links
    // are dropped.
    if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      paths.push_back(std::move(path));
    }
  }
  closedir(dir);
  // std::string compares its characters as unsigned bytes, so non-ASCII names sort after ASCII ones.
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::string PresetNameOfPath(std::string_view path) {
  const std::string_view fileName = FileNameOf(path);
  // With no extension, substr up to npos keeps the whole file name.
  return std::string(fileName.substr(0, ExtensionDot(fileName)));
}

std::string DefaultPresetFileName(std::string_view displayName) {
  std::string name;
  name.reserve(displayName.size() + 9);
  for (const char c : displayName) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == ' ' || c == '-' || c == '_';
    // Each byte is replaced on its own, so "Edited: Bass" becomes "Edited- Bass.trpreset" and a
    // multibyte UTF-8 character becomes several dashes.
    name += kept ? c : '-';
  }
  return name + kUserPresetExtension;
}

std::string WithUserPresetExtension(const std::string& path) {
  const std::string_view fileName = FileNameOf(path);
  const std::size_t dot = ExtensionDot(fileName);
  const bool has = dot != std::string_view::npos && fileName.substr(dot) == kUserPresetExtension;
  // "song.TRPRESET" fails the exact match and becomes "song.TRPRESET.trpreset".
  return has ? path : path + kUserPresetExtension;
}

PresetWriteResult WriteUserPresetBytes(const std::string& path, const iplug::IByteChunk& chunk) {
  return {iplug::ReplaceFile(path, chunk.GetData(), static_cast<std::size_t>(chunk.Size()), 0644)};
}

std::optional<iplug::IByteChunk> ReadUserPresetBytes(const std::string& path) {
  // Without O_NONBLOCK a FIFO named like a preset would hold the editor until someone writes to it.
  FileHandle file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.fd < 0) {
    return std::nullopt;
  }
  struct stat info {};
  // fstat on the open descriptor checks the very file that will be read, even if the path is
  // replaced in between.
  if (fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  const long size = static_cast<long>(info.st_size);
  // For example 340 bytes (8 × 42 + 4) passes, while 341 or 336 is refused.
  if (size < kMinUserPresetBytes || size > kMaxUserPresetBytes || size % 8 != 4) {
    return std::nullopt;
  }
  iplug::IByteChunk chunk;
  // The size is at most 65536 here, so the int cast cannot overflow.
  chunk.Resize(static_cast<int>(size));
  if (!ReadAll(file.fd, chunk.GetData(), static_cast<std::size_t>(size))) {
    return std::nullopt;
  }
  std::uint32_t magic = 0;
  // A negative result from GetU32 counts as unreadable, just as a wrong magic does.
  if (chunk.GetU32(magic, 0) < 0 || magic != kStateMagic) {
    return std::nullopt;
  }
  return chunk;
}
