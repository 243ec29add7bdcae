#pragma once

// The cuts that lay each printed picture over the 460x652 plate in nine pieces, by illustration slot.
// The art generator draws each face in plate coordinates and warps it into the picture through these
// cuts; the editor's illustration painter stretches the picture back through the same cuts, so the two
// must read this one table.

#include <array>
#include <cstddef>
#include <utility>

namespace res {

struct SliceCuts {
  std::array<float, 4> sx, sy; // in units of a 460x640 picture
  std::array<float, 4> dx, dy; // in plate pixels
};

inline constexpr SliceCuts kWholePicture = {
    {0, 1, 459, 460}, {0, 1, 639, 640}, {0, 1, 459, 460}, {0, 1, 651, 652}};

// One picture per flavor, so one slot per flavor: the editor and the art generator, which see the engine's
// flavor list, check that the two counts agree.
inline constexpr std::size_t kIllustrationSlotCount = 11;

// A table with one row per slot, from its rows written out in order: a row too few or too many does not
// compile, where a std::array written directly would fill a forgotten row with zeros.
template <class Row, std::size_t N>
constexpr std::array<Row, kIllustrationSlotCount> PerSlot(Row (&&rows)[N]) {
  static_assert(N == kIllustrationSlotCount, "a table by slot needs exactly one row for each slot");
  return std::to_array(std::move(rows));
}

// The slot of each flavor's picture, by flavor number (fe::FlavorId): the slots keep the order the faces
// were first laid out in, with TWIN third.
inline constexpr std::array<int, kIllustrationSlotCount> kIllustrationSlotOfFlavor =
    PerSlot<int>({0, 1, 3, 4, 5, 6, 7, 2, 8, 9, 10});

// Two flavors on one slot would share a picture and leave another slot unseen.
consteval bool EachSlotOnce() {
  std::array<bool, kIllustrationSlotCount> taken{};
  for (const int slot : kIllustrationSlotOfFlavor) {
    if (slot < 0 || slot >= static_cast<int>(taken.size()) || taken[static_cast<std::size_t>(slot)]) {
      return false;
    }
    taken[static_cast<std::size_t>(slot)] = true;
  }
  return true;
}
static_assert(EachSlotOnce(), "each flavor has a slot of its own");

// The cuts by slot; a slot is a flavor's picture, so the table has a row per flavor.
inline constexpr std::array<SliceCuts, kIllustrationSlotCount> kIllustrationCuts = PerSlot<SliceCuts>({
    {{0, 1, 459, 460}, {0, 170, 615, 640}, {0, 1, 459, 460}, {0, 174, 597, 652}},
    {{0, 1, 459, 460}, {0, 140, 550, 640}, {0, 1, 459, 460}, {0, 179, 610, 652}},
    {{0, 70, 397, 460}, {0, 138, 561, 640}, {0, 190, 444, 460}, {0, 184, 598, 652}},
    {{0, 70, 390, 460}, {0, 120, 560, 640}, {0, 170, 436, 460}, {0, 214, 592, 652}},
    {{0, 1, 459, 460}, {0, 130, 600, 640}, {0, 1, 459, 460}, {0, 172, 592, 652}},
    {{0, 1, 459, 460}, {0, 490, 580, 640}, {0, 1, 459, 460}, {0, 557, 597, 652}},
    kWholePicture,
    {{0, 1, 459, 460}, {0, 60, 580, 640}, {0, 1, 459, 460}, {0, 172, 592, 652}},
    kWholePicture,
    kWholePicture,
    kWholePicture,
});

} // namespace res
