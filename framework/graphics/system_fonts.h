// Fonts of the system, found through fontconfig, for the characters the embedded fonts lack. Each font
// file is loaded once and kept for the life of the process. UI thread only.
#pragma once

namespace iplug::igraphics {

class Font;

// A system font that has a glyph for c, or null when fontconfig knows none.
const Font* SystemFontFor(char32_t c);

} // namespace iplug::igraphics
