/*
 * Edits a UTF-8 string with a selection held as two byte offsets, anchor and cursor, which start
 * at 0 and at the end, so the whole text starts out selected. Key handling and InsertText change
 * the text only through ReplaceSelection. They move the offsets only to the ends or through the
 * boundary helpers below, which keeps them on code-point starts. Paint places the selection and
 * the cursor by measuring the text before each offset.
 */
#include "framework/graphics/text_entry.h"

#include "framework/graphics/igraphics.h"
#include "framework/platform/clipboard.h"
#include "framework/platform/utf8.h"

#include <algorithm>

namespace iplug::igraphics {

namespace {

constexpr IColor kSelectionColor{255, 170, 200, 240};
constexpr IColor kNoteColor{255, 190, 30, 30};

bool IsContinuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

// Steps back over continuation bytes to the start of the code point before pos: for "aé" (bytes 61
// C3 A9) and pos 3 it stops at 1, and pos 0 stays 0.
std::size_t PrevBoundary(const std::string& s, std::size_t pos) {
  while (pos > 0) {
    --pos;
    if (!IsContinuation(static_cast<unsigned char>(s[pos]))) {
      break;
    }
  }
  return pos;
}

// Moves past the code point at pos to the next start, never beyond the end: in the same bytes pos
// 1 gives 3, and pos 3 stays 3.
std::size_t NextBoundary(const std::string& s, std::size_t pos) {
  if (pos < s.size()) {
    ++pos;
  }
  while (pos < s.size() && IsContinuation(static_cast<unsigned char>(s[pos]))) {
    ++pos;
  }
  return pos;
}

} // namespace

TextEntry::TextEntry(IControl& control, int valIdx, const IText& style, const IRECT& bounds,
                     std::string initial)
    : mControl(control), mValIdx(valIdx), mStyle(style), mBounds(bounds), mText(std::move(initial)),
      mCursor(mText.size()) {}

std::string TextEntry::SelectedText() const {
  const std::size_t from = std::min(mAnchor, mCursor);
  return mText.substr(from, std::max(mAnchor, mCursor) - from);
}

// Both offsets end just after the inserted text, so an empty text deletes the selection and leaves
// a collapsed cursor at its start.
void TextEntry::ReplaceSelection(const std::string& text) {
  const std::size_t from = std::min(mAnchor, mCursor);
  mText.replace(from, std::max(mAnchor, mCursor) - from, text);
  mCursor = from + text.size();
  mAnchor = mCursor;
}

void TextEntry::MoveCursor(std::size_t to, bool extend) {
  mCursor = to;
  if (!extend) {
    mAnchor = to;
  }
}

TextEntry::KeyResult TextEntry::HandleKey(const IKeyPress& key) {
  mNote.clear();
  const bool selection = mAnchor != mCursor;
  // Ctrl with Alt is not taken as a shortcut and goes on to the editing keys below; any other Ctrl
  // key is swallowed as used.
  if (key.C && !key.A) {
    switch (key.VK) {
    case 'A':
      mAnchor = 0;
      mCursor = mText.size();
      break;
    case 'C':
      if (selection) {
        platform::Clipboard::Instance().SetText(SelectedText());
      }
      break;
    case 'X':
      if (selection) {
        platform::Clipboard::Instance().SetText(SelectedText());
        ReplaceSelection("");
      }
      break;
    case 'V':
      InsertText(platform::Clipboard::Instance().Text());
      break;
    default:
      break;
    }
    return KeyResult::Used;
  }
  switch (key.VK) {
  case vk::kReturn:
    return KeyResult::Commit;
  case vk::kEscape:
    return KeyResult::Cancel;
  case vk::kBack:
    // The anchor is put on the previous code-point start, so the range that ReplaceSelection
    // deletes is one code point; at offset 0 the range is empty and nothing changes.
    if (!selection) {
      mAnchor = PrevBoundary(mText, mCursor);
    }
    ReplaceSelection("");
    break;
  case vk::kDelete:
    if (!selection) {
      mAnchor = NextBoundary(mText, mCursor);
    }
    ReplaceSelection("");
    break;
  case vk::kLeft:
    // Without Shift a selection collapses to its start.
    MoveCursor(selection && !key.S ? std::min(mAnchor, mCursor) : PrevBoundary(mText, mCursor), key.S);
    break;
  case vk::kRight:
    MoveCursor(selection && !key.S ? std::max(mAnchor, mCursor) : NextBoundary(mText, mCursor), key.S);
    break;
  case vk::kHome:
    MoveCursor(0, key.S);
    break;
  case vk::kEnd:
    MoveCursor(mText.size(), key.S);
    break;
  default:
    break;
  }
  return KeyResult::Used;
}

void TextEntry::InsertText(const std::string& utf8) {
  std::string clean;
  for (char c : utf8) {
    // Drops bytes below 0x20 and 0x7F; the bytes of multibyte UTF-8 characters are 0x80 and above,
    // so those characters pass whole.
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) {
      clean += c;
    }
  }
  mNote.clear();
  ReplaceSelection(clean);
}

void TextEntry::ShowNote(std::string note) {
  mNote = std::move(note);
  // The cursor goes to the end with nothing selected, so typing appends to the unreadable text
  // instead of replacing it.
  mAnchor = mText.size();
  mCursor = mText.size();
}

IRECT TextEntry::NoteRect() const {
  return IRECT{mBounds.L, mBounds.B, mBounds.R, mBounds.B + mBounds.H()};
}

IRECT TextEntry::PaintedArea() const {
  return mBounds.Union(NoteRect());
}

void TextEntry::Paint(IGraphics& g) const {
  g.FillRect(mStyle.TextEntryBGColor, mBounds);
  IText style = mStyle;
  style.FGColor = mStyle.TextEntryFGColor;
  if (!mNote.empty()) {
    IText noteStyle = style;
    noteStyle.FGColor = kNoteColor;
    g.FillRect(mStyle.TextEntryBGColor, NoteRect());
    g.DrawText(noteStyle, mNote.c_str(), NoteRect());
  }
  IRECT whole = mBounds;
  g.MeasureText(style, mText.c_str(), whole);
  // The x of a byte offset is the left edge of the whole text as measured into whole, plus the
  // measured width of the bytes before that offset.
  const auto xAt = [&](std::size_t offset) {
    IRECT head = mBounds;
    return whole.L + g.MeasureText(style, mText.substr(0, offset).c_str(), head);
  };
  // The selection is filled before the text is drawn so the text lies over it, and the cursor line
  // is drawn last.
  if (mAnchor != mCursor) {
    const float a = xAt(std::min(mAnchor, mCursor));
    const float b = xAt(std::max(mAnchor, mCursor));
    g.FillRect(kSelectionColor, IRECT{a, whole.T, b, whole.B});
  }
  g.DrawText(style, mText.c_str(), mBounds);
  const float x = xAt(mCursor);
  g.DrawLine(style.FGColor, x, whole.T, x, whole.B);
}

std::u16string TextEntry::TextUtf16() const {
  return platform::Utf8ToUtf16(mText);
}

} // namespace iplug::igraphics
