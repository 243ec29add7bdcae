// Switches LC_NUMERIC to a locale whose decimal separator is a comma for the lifetime of the object, so
// tests can show that number reading and writing ignore the process locale. When no such locale is
// installed, one is compiled once per process from the system's locale sources into a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace mwui::fakes {

class CommaLocale {
public:
  CommaLocale() {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    mSaved = previous != nullptr ? previous : "C";
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"}) {
      if (std::setlocale(LC_NUMERIC, name) != nullptr) {
        mActive = true;
        return;
      }
    }
    static const bool generated = [] {
      // One folder per process, removed at exit: ctest runs test processes side by side, and one of them
      // must never load a locale that another is still writing.
      static const TempFolder folder("mwui-locales");
      const std::string locale = folder.Path("de_DE");
      const std::string command = "localedef -i de_DE -f ISO-8859-1 '" + locale + "' >/dev/null 2>&1";
      const bool built = std::system(command.c_str()) == 0 || std::filesystem::exists(locale);
      if (built) {
        setenv("LOCPATH", folder.Root().c_str(), 1);
      }
      return built;
    }();
    mActive = generated && std::setlocale(LC_NUMERIC, "de_DE") != nullptr;
  }
  ~CommaLocale() { std::setlocale(LC_NUMERIC, mSaved.c_str()); }
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;
  // True when the comma locale is in force (checked by the tests, so a missing one is seen, not hidden).
  bool Active() const { return mActive; }

private:
  std::string mSaved;
  bool mActive = false;
};

} // namespace mwui::fakes
