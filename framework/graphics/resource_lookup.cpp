/*
 * Holds the process-wide resource lookup and release behind one mutex, so any thread may install
 * or read them; each getter returns a copy of the std::function, so a later install does not
 * change a lookup already handed out.
 */
#include "framework/graphics/resource_lookup.h"

#include <mutex>
#include <utility>

namespace iplug::igraphics {

namespace {

struct Installed {
  std::mutex mutex;
  ResourceLookup lookup = [](std::string_view) { return ResourceBytes(); };
  ResourceRelease release;
};

Installed& TheInstalled() {
  // A function-local static is built once, on first use, even when several threads call at once.
  static Installed installed;
  return installed;
}

} // namespace

void SetDefaultResourceLookup(ResourceLookup lookup, ResourceRelease release) {
  Installed& installed = TheInstalled();
  std::lock_guard lock(installed.mutex);
  installed.lookup = std::move(lookup);
  installed.release = std::move(release);
}

ResourceLookup DefaultResourceLookup() {
  Installed& installed = TheInstalled();
  std::lock_guard lock(installed.mutex);
  return installed.lookup;
}

ResourceRelease DefaultResourceRelease() {
  Installed& installed = TheInstalled();
  std::lock_guard lock(installed.mutex);
  return installed.release;
}

} // namespace iplug::igraphics
