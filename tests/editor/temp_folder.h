#pragma once

// Test helpers for file tests: a fresh folder removed with its contents at the end, and an environment
// variable restored at the end.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>

class TempFolder {
public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarragon-presets-XXXXXX").string();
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

class ScopedEnv {
public:
  explicit ScopedEnv(const char* variable) : name(variable) {
    if (const char* value = std::getenv(variable)) {
      saved = value;
    }
  }
  ~ScopedEnv() { Set(saved ? saved->c_str() : nullptr); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  // Null unsets the variable.
  void Set(const char* value) const {
    if (value != nullptr) {
      setenv(name.c_str(), value, 1);
    } else {
      unsetenv(name.c_str());
    }
  }

private:
  std::string name;
  std::optional<std::string> saved;
};
