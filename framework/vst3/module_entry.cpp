/*
 * Counts nested module entries under one mutex, keeping the first entry's handle until the count
 * falls back to zero.
 */
#include "framework/vst3/module_entry.h"

#include <mutex>

namespace iplug::vst3 {

namespace {

std::mutex entryMutex;
int entryCount = 0;
void* handle = nullptr;

} // namespace

bool EnterModule(void* moduleHandle) noexcept {
  std::lock_guard lock(entryMutex);
  if (entryCount++ == 0) {
    handle = moduleHandle;
  }
  return true;
}

bool ExitModule() noexcept {
  std::lock_guard lock(entryMutex);
  // An exit with no matching entry leaves the count at zero instead of going negative.
  if (entryCount == 0) {
    return false;
  }
  if (--entryCount == 0) {
    handle = nullptr;
  }
  return true;
}

void* ModuleHandle() noexcept {
  std::lock_guard lock(entryMutex);
  return handle;
}

} // namespace iplug::vst3
