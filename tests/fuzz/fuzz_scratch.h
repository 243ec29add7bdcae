// A folder of the fuzz process's own for the files a target writes, removed when the process ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

class FuzzScratch {
public:
  FuzzScratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarragon-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      std::abort();
    }
    folder = pattern;
  }
  ~FuzzScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  FuzzScratch(const FuzzScratch&) = delete;
  FuzzScratch& operator=(const FuzzScratch&) = delete;

  std::string folder;
};

inline const std::string& FuzzScratchFolder() {
  static const FuzzScratch scratch;
  return scratch.folder;
}
