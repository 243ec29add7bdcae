#pragma once

// A fresh folder of its own for one test, removed with its contents at the end. Its name is made unique by
// mkdtemp, so test processes running side by side (ctest -j, or several checkouts on one machine) never
// share or remove each other's files.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

class TempFolder {
public:
  explicit TempFolder(const std::string& prefix = "tarragon-test") {
    std::string pattern = (std::filesystem::path(::testing::TempDir()) / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) != nullptr) {
      root = pattern;
    }
    EXPECT_FALSE(root.empty());
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Root() const { return root; }
  std::string Path(const std::string& name) const { return root + "/" + name; }
  // Writes a file (replacing it) and returns its path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
    out << bytes;
    return Path(name);
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  // True when anything, even a dangling link, is at the name.
  bool Exists(const std::string& name) const {
    struct stat info {};
    return lstat(Path(name).c_str(), &info) == 0;
  }

private:
  std::string root;
};
