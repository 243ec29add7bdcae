/*
 * Scans the generated entry table in order and compares names with ASCII case folded; the first
 * matching entry wins, and no match gives a null, zero-size blob.
 */
#include "resources/resource_table.h"

#include "resource_entries.h"

namespace res {
namespace {

// Only A to Z fold; every other byte, UTF-8 included, compares unchanged.
char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) {
      return false;
    }
  }
  return true;
}

} // namespace

Blob FindResource(std::string_view fileName) {
  for (std::size_t i = 0; i < detail::kEntryCount; ++i) {
    const detail::Entry& entry = detail::kEntries[i];
    if (EqualIgnoringCase(entry.name, fileName)) {
      return Blob{entry.begin, static_cast<std::size_t>(entry.end - entry.begin)};
    }
  }
  return {};
}

} // namespace res
