#pragma once

#include "engine/flavor.h"

#include <array>

namespace fe {

// The current pair seen as its concrete class F, which the block renderer calls without virtual calls; a
// pair of which either instance is of another class gives two nulls. F is final, so each check is one
// comparison of the instance's type, made once per block.
template <class F>
[[nodiscard]] std::array<F*, 2> PairAs(const std::array<Flavor*, 2>& pair) {
  F* const left = dynamic_cast<F*>(pair[0]);
  F* const right = dynamic_cast<F*>(pair[1]);
  if (left == nullptr || right == nullptr) {
    return {nullptr, nullptr};
  }
  return {left, right};
}

} // namespace fe
