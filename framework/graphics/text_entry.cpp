#include "framework/graphics/text_entry.h"

#include "framework/graphics/igraphics.h"

namespace iplug::igraphics {

namespace {

bool IsContinuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

std::size_t PrevBoundary(const std::string& s, std::size_t pos) {
  while (pos > 0) {
    --pos;
    if (!IsContinuation(static_cast<unsigned char>(s[pos]))) {
      break;
    }
  }
  return pos;
}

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

TextEntry::KeyResult TextEntry::HandleKey(const IKeyPress& key) {
  switch (key.VK) {
  case vk::kReturn:
    return KeyResult::Commit;
  case vk::kEscape:
    return KeyResult::Cancel;
  case vk::kBack:
    if (mCursor > 0) {
      const std::size_t from = PrevBoundary(mText, mCursor);
      mText.erase(from, mCursor - from);
      mCursor = from;
    }
    break;
  case vk::kDelete:
    if (mCursor < mText.size()) {
      mText.erase(mCursor, NextBoundary(mText, mCursor) - mCursor);
    }
    break;
  case vk::kLeft:
    mCursor = PrevBoundary(mText, mCursor);
    break;
  case vk::kRight:
    mCursor = NextBoundary(mText, mCursor);
    break;
  case vk::kHome:
    mCursor = 0;
    break;
  case vk::kEnd:
    mCursor = mText.size();
    break;
  default:
    break;
  }
  return KeyResult::Used;
}

void TextEntry::InsertText(const std::string& utf8) {
  std::string clean;
  for (char c : utf8) {
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) {
      clean += c;
    }
  }
  mText.insert(mCursor, clean);
  mCursor += clean.size();
}

void TextEntry::Paint(IGraphics& g) const {
  g.FillRect(mStyle.TextEntryBGColor, mBounds);
  IText style = mStyle;
  style.FGColor = mStyle.TextEntryFGColor;
  g.DrawText(style, mText.c_str(), mBounds);
  IRECT whole = mBounds;
  g.MeasureText(style, mText.c_str(), whole);
  IRECT head = mBounds;
  const float headWidth = g.MeasureText(style, mText.substr(0, mCursor).c_str(), head);
  const float x = whole.L + headWidth;
  g.DrawLine(style.FGColor, x, whole.T, x, whole.B);
}

std::u16string TextEntry::TextUtf16() const {
  std::u16string out;
  std::size_t i = 0;
  while (i < mText.size()) {
    const auto c = static_cast<unsigned char>(mText[i]);
    char32_t cp = 0;
    std::size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      len = 2;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      len = 3;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      len = 4;
    } else {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    if (i + len > mText.size()) {
      out += u'\uFFFD';
      break;
    }
    for (std::size_t k = 1; k < len; ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(mText[i + k]) & 0x3F);
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i += len;
  }
  return out;
}

} // namespace iplug::igraphics
