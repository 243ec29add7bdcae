// The one-line text-entry field that value prompts open over a control. It edits UTF-8 text with a
// selection: it opens with its whole text selected, so that typing replaces it; typed characters replace
// the selection; Backspace/Delete, Left/Right and Home/End (with Shift: extending the selection), Ctrl+A
// (select all), Ctrl+C/X/V (through the layer's clipboard) edit; Enter commits, Esc cancels. A commit whose
// text cannot be read keeps the field open, its text as typed, with a note in a strip just under it.
// UI thread only.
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
  // Inserts typed text in place of the selection; control characters are ignored.
  void InsertText(const std::string& utf8);
  // Shows a note under the field until the next edit; the text it could not read stays as typed, with the
  // cursor at its end, to be mended.
  void ShowNote(std::string note);
  void Paint(IGraphics& g) const;

  IControl& Control() const { return mControl; }
  int ValIdx() const { return mValIdx; }
  const IRECT& Bounds() const { return mBounds; }
  // Where the field may paint: its bounds and the note strip under them.
  IRECT PaintedArea() const;
  const std::string& Text() const { return mText; }
  const std::string& Note() const { return mNote; }
  // The selected text; empty when nothing is selected.
  std::string SelectedText() const;
  std::u16string TextUtf16() const;

private:
  void ReplaceSelection(const std::string& text);
  void MoveCursor(std::size_t to, bool extend);
  IRECT NoteRect() const;

  IControl& mControl;
  int mValIdx;
  IText mStyle;
  IRECT mBounds;
  std::string mText;
  std::string mNote;
  // Byte offsets, always on code-point boundaries; the selection runs between the anchor and the cursor.
  std::size_t mCursor;
  std::size_t mAnchor = 0;
};

} // namespace iplug::igraphics
