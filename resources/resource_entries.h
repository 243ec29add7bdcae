#pragma once

#include <cstddef>

// The table that the build generates from the embedded files (see embed_resources.cmake).
namespace res::detail {

struct Entry {
  const char* name;
  const unsigned char* begin;
  const unsigned char* end;
};

extern const Entry kEntries[];
extern const std::size_t kEntryCount;

} // namespace res::detail
