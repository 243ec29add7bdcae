#include "framework/graphics/resource_lookup.h"

#include <mutex>
#include <utility>

namespace iplug::igraphics {

namespace {

struct Installed {
  std::mutex mutex;
  ResourceLookup lookup = [](std::string_view) { return ResourceBytes(); };
};

Installed& TheInstalled() {
  static Installed installed;
  return installed;
}

} // namespace

void SetDefaultResourceLookup(ResourceLookup lookup) {
  Installed& installed = TheInstalled();
  std::lock_guard lock(installed.mutex);
  installed.lookup = std::move(lookup);
}

ResourceLookup DefaultResourceLookup() {
  Installed& installed = TheInstalled();
  std::lock_guard lock(installed.mutex);
  return installed.lookup;
}

} // namespace iplug::igraphics
