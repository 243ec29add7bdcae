/*
 * Formats a packed version as dotted text: 0x00010004 gives "1.0.4".
 */
#include "framework/core/config.h"

namespace iplug {

std::string VersionString(int version) {
  return std::to_string((version >> 16) & 0xFFFF) + "." + std::to_string((version >> 8) & 0xFF) + "." +
         std::to_string(version & 0xFF);
}

} // namespace iplug
