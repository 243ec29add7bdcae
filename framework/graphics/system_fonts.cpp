/*
 * Finds, through fontconfig, a scalable system font that has a given character. Each answer is
 * cached per character, a miss included, and each file and face is loaded once and shared by every
 * character it serves. Both caches live for the whole process and have no lock of their own.
 */
#include "framework/graphics/system_fonts.h"

#include "framework/graphics/font_library.h"

#include <fontconfig/fontconfig.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

namespace iplug::igraphics {

namespace {

// Font collections of CJK fonts run to some tens of megabytes; nothing the system calls a font is larger.
constexpr std::streamoff kMaxFontFileBytes = 64 * 1024 * 1024;

struct SystemFonts {
  // Keyed by path and face index, since one collection file holds several faces; a null entry
  // records a file that failed to load, so it is not read again.
  std::map<std::pair<std::string, int>, std::unique_ptr<Font>> byFile;
  std::unordered_map<char32_t, const Font*> byChar; // null: none has it
};

SystemFonts& Cache() {
  static SystemFonts cache;
  return cache;
}

std::unique_ptr<Font> LoadFontFile(const std::string& path, int faceIndex) {
  // Opened at the end so tellg reports the size.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    return nullptr;
  }
  const std::streamoff size = in.tellg();
  // Empty files and files beyond the cap are refused before any allocation.
  if (size <= 0 || size > kMaxFontFileBytes) {
    return nullptr;
  }
  in.seekg(0);
  std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    return nullptr;
  }
  return Font::FromBytes(ResourceBytes(bytes.data(), bytes.size()), faceIndex);
}

// The file and face fontconfig picks for a character, when the font it picks really has it.
bool MatchFontFile(char32_t c, std::string& path, int& faceIndex) {
  if (!FcInit()) {
    return false;
  }
  FcPattern* pattern = FcPatternCreate();
  FcCharSet* wanted = FcCharSetCreate();
  FcCharSetAddChar(wanted, static_cast<FcChar32>(c));
  FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // The configuration's and the default substitutions are applied to the pattern before
  // FcFontMatch, which matches against a substituted pattern.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  bool found = false;
  if (match) {
    FcCharSet* has = nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    // FcFontMatch returns its best match even when that match lacks the character, so the match's
    // charset is checked.
    if (FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch && FcCharSetHasChar(has, c) &&
        FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      // A match without an index entry is taken as face 0.
      if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) {
        index = 0;
      }
      path = reinterpret_cast<const char*>(file);
      faceIndex = index;
      found = true;
    }
    FcPatternDestroy(match);
  }
  FcCharSetDestroy(wanted);
  FcPatternDestroy(pattern);
  return found;
}

} // namespace

const Font* SystemFontFor(char32_t c) {
  SystemFonts& cache = Cache();
  if (auto it = cache.byChar.find(c); it != cache.byChar.end()) {
    return it->second;
  }
  const Font* font = nullptr;
  std::string path;
  int faceIndex = 0;
  if (MatchFontFile(c, path, faceIndex)) {
    auto key = std::make_pair(path, faceIndex);
    auto it = cache.byFile.find(key);
    if (it == cache.byFile.end()) {
      it = cache.byFile.emplace(std::move(key), LoadFontFile(path, faceIndex)).first;
    }
    // Only a font that loaded and reports the glyph itself is returned; otherwise the character is
    // recorded as having none.
    if (it->second && it->second->HasGlyph(c)) {
      font = it->second.get();
    }
  }
  // Null is cached as well, so fontconfig is asked at most once per character.
  cache.byChar.emplace(c, font);
  return font;
}

} // namespace iplug::igraphics
