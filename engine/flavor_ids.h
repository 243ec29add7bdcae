#pragma once

// The flavor numbers, and the one way to write a table with a row per flavor.

#include <array>
#include <cstddef>
#include <utility>

namespace fe {

// Flavor number 0..10, equal to the rounded FLAVOR value. Lookups by flavor take CREAM for any other value.
using FlavorId = int;

inline constexpr FlavorId kFlavorCream = 0;
inline constexpr FlavorId kFlavorAcid = 1;
inline constexpr FlavorId kFlavorSand = 2;
inline constexpr FlavorId kFlavorScream = 3;
inline constexpr FlavorId kFlavorLiquid = 4;
inline constexpr FlavorId kFlavorChaos = 5;
inline constexpr FlavorId kFlavorGate = 6;
inline constexpr FlavorId kFlavorTwin = 7;
inline constexpr FlavorId kFlavorComb = 8;
inline constexpr FlavorId kFlavorWah = 9;
inline constexpr FlavorId kFlavorChip = 10;
inline constexpr int kFlavorCount = 11;

// A table indexed by FlavorId, from its rows written out in flavor order. A std::array written directly
// fills a forgotten row with zeros; through here a row too few or too many does not compile.
template <class Row, std::size_t N>
constexpr std::array<Row, kFlavorCount> PerFlavor(Row (&&rows)[N]) {
  static_assert(N == kFlavorCount, "a table by flavor needs exactly one row for each flavor");
  return std::to_array(std::move(rows));
}

} // namespace fe
