// A popup menu's contents: items with text, tag and flags, separators, and the chosen item once closed.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace iplug::igraphics {

class IPopupMenu {
public:
  class Item {
  public:
    // Bit flags, combined with |; a separator is an item with empty text and kSeparator.
    enum Flags { kNoFlags = 0, kDisabled = 1, kTitle = 2, kChecked = 4, kSeparator = 8 };

    Item(std::string text, int flags = kNoFlags, int tag = -1)
        : mText(std::move(text)), mFlags(flags), mTag(tag) {}

    const std::string& GetText() const { return mText; }
    int GetTag() const { return mTag; }
    // Titles and separators report not enabled, as do items flagged kDisabled.
    bool GetEnabled() const { return !(mFlags & (kDisabled | kTitle | kSeparator)); }
    bool GetChecked() const { return mFlags & kChecked; }
    bool GetIsTitle() const { return mFlags & kTitle; }
    bool GetIsSeparator() const { return mFlags & kSeparator; }
    // Touches only the checked bit, leaving the other flags as they were.
    void SetChecked(bool on) { mFlags = on ? (mFlags | kChecked) : (mFlags & ~kChecked); }
    // SetEnabled(true) clears only kDisabled, so a title or separator stays not enabled.
    void SetEnabled(bool on) { mFlags = on ? (mFlags & ~kDisabled) : (mFlags | kDisabled); }

  private:
    std::string mText;
    int mFlags;
    int mTag;
  };

  explicit IPopupMenu(std::string title = "", std::initializer_list<const char*> items = {});

  Item* AddItem(const std::string& text, int flags = Item::kNoFlags, int tag = -1);
  void AddSeparator();
  // Separators are counted.
  int NItems() const { return static_cast<int>(mItems.size()); }
  Item* GetItem(int index);
  const Item* GetItem(int index) const;
  void CheckItem(int index, bool on);
  // Checks one item and clears the others.
  void CheckItemAlone(int index);
  void Clear();

  const std::string& GetTitle() const { return mTitle; }
  // The chosen item's index, -1 when dismissed.
  int GetChosenItemIdx() const { return mChosen; }
  // Not checked against the item count; GetChosenItem then returns null for an index out of range.
  void SetChosenItemIdx(int index) { mChosen = index; }
  const Item* GetChosenItem() const { return GetItem(mChosen); }

private:
  std::string mTitle;
  std::vector<Item> mItems;
  // -1 until a choice is set, and again after Clear.
  int mChosen = -1;
};

} // namespace iplug::igraphics
