/*
 * Builds and edits a menu's item list; items live in a vector, so indices follow insertion order
 * and separators take an index like any item.
 */
#include "framework/graphics/popup_menu.h"

namespace iplug::igraphics {

IPopupMenu::IPopupMenu(std::string title, std::initializer_list<const char*> items)
    : mTitle(std::move(title)) {
  for (const char* text : items) {
    AddItem(text);
  }
}

IPopupMenu::Item* IPopupMenu::AddItem(const std::string& text, int flags, int tag) {
  mItems.emplace_back(text, flags, tag);
  // The pointer stays valid only until the next item is added or the menu is cleared.
  return &mItems.back();
}

void IPopupMenu::AddSeparator() {
  mItems.emplace_back("", Item::kSeparator);
}

IPopupMenu::Item* IPopupMenu::GetItem(int index) {
  return index >= 0 && index < NItems() ? &mItems[static_cast<std::size_t>(index)] : nullptr;
}

const IPopupMenu::Item* IPopupMenu::GetItem(int index) const {
  return index >= 0 && index < NItems() ? &mItems[static_cast<std::size_t>(index)] : nullptr;
}

void IPopupMenu::CheckItem(int index, bool on) {
  if (Item* item = GetItem(index)) {
    item->SetChecked(on);
  }
}

void IPopupMenu::CheckItemAlone(int index) {
  for (int i = 0; i < NItems(); ++i) {
    // An out-of-range index leaves every item unchecked.
    mItems[static_cast<std::size_t>(i)].SetChecked(i == index);
  }
}

void IPopupMenu::Clear() {
  mItems.clear();
  // Indices of the old items no longer apply, so the choice is reset too.
  mChosen = -1;
}

} // namespace iplug::igraphics
