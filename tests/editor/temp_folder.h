#pragma once

// Test helpers for file tests: a fresh folder removed with its contents at the end, and an environment
// variable restored at the end.

#include "tests/support/temp_folder.h"

#include <cstdlib>
#include <optional>
#include <string>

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
