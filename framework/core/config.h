#pragma once

// The configuration record a plug-in hands to the framework base, and the instance information a
// wrapper passes through the plug-in's constructor.

#include <cstdint>
#include <string>

namespace iplug {

// A four-character code as a 32-bit number, first character in the most significant byte.
[[nodiscard]] constexpr std::uint32_t FourCharCode(const char (&code)[5]) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(code[3]));
}

// Version as major << 16 | minor << 8 | bug fix, so 1.0.4 is 0x00010004.
[[nodiscard]] constexpr int MakeVersion(int major, int minor, int bugFix) {
  return (major << 16) | (minor << 8) | bugFix;
}

// "major.minor.bugfix" of a MakeVersion value. Any thread.
[[nodiscard]] std::string VersionString(int version);

enum class PluginType { Effect = 0, Instrument = 1, MidiEffect = 2 };

// The framework configuration, in the order the plug-in fills it.
struct Config {
  int nParams = 0;
  int nPresets = 0;
  std::string channelIOStr; // e.g. "1-2 2-2": input-output channel counts the plug-in accepts
  std::string pluginName;
  std::string productName;
  std::string mfrName;
  int vendorVersion = 0;      // MakeVersion form
  std::uint32_t uniqueID = 0; // FourCharCode
  std::uint32_t mfrID = 0;    // FourCharCode
  int latency = 0;
  bool plugDoesMidiIn = false;
  bool plugDoesMidiOut = false;
  bool plugDoesMPE = false;
  PluginType plugType = PluginType::Effect;
  bool plugHasUI = false;
  int plugWidth = 0;
  int plugHeight = 0;
  int minWidth = 0;
  int maxWidth = 0;
  int minHeight = 0;
  int maxHeight = 0;
  bool plugHostResize = false;
  std::string bundleID;
  std::string appGroupID;
};

// What a wrapper knows about the instance it creates; passed through the plug-in's constructor unchanged.
struct InstanceInfo {
  std::string hostName; // "standalone" in the standalone program, the host's name when a wrapper knows it
};

} // namespace iplug
