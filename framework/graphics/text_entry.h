// The one-line text-entry field that value prompts open over a control. It edits UTF-8 text: typed
// characters insert, Backspace/Delete/Left/Right/Home/End edit, Enter commits, Esc cancels. UI thread only.
#pragma once

#include "framework/graphics/value_types.h"

#include <string>

namespace iplug::igraphics {

class IControl;
class IGraphics;

class TextEntry {
public:
  TextEntry(IControl& control, int valIdx, const IText& style, const IRECT& bounds, std::string initial);

  enum class KeyResult { Used, Commit, Cancel };
  KeyResult HandleKey(const IKeyPress& key);
  // Inserts typed text; control characters are ignored.
  void InsertText(const std::string& utf8);
  void Paint(IGraphics& g) const;

  IControl& Control() const { return mControl; }
  int ValIdx() const { return mValIdx; }
  const IRECT& Bounds() const { return mBounds; }
  const std::string& Text() const { return mText; }
  std::u16string TextUtf16() const;

private:
  IControl& mControl;
  int mValIdx;
  IText mStyle;
  IRECT mBounds;
  std::string mText;
  std::size_t mCursor; // byte offset, always on a code-point boundary
};

} // namespace iplug::igraphics
