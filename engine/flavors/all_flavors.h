#pragma once

// Every flavor class of the engine, in one list by FlavorId. The factory (MakeFlavor), the renderer's
// dispatch (RenderCurrentFlavor), the makeup gain table and the typed tests fold over FlavorClasses, so a
// new flavor is its class (marked final, its kId naming its id), its header here, its place in FlavorClasses
// and its rows in engine/flavor_ids.h (id) and engine/params.h (name, least oversampling). The renderer calls
// the current pair through the class VisitFlavorClass picks without a virtual call, so the factory and the
// dispatch must both go through it.

#include "engine/flavors/acid_filter.h"
#include "engine/flavors/chaos_filter.h"
#include "engine/flavors/chip_filter.h"
#include "engine/flavors/comb_filter.h"
#include "engine/flavors/cream_filter.h"
#include "engine/flavors/gate_filter.h"
#include "engine/flavors/liquid_filter.h"
#include "engine/flavors/sand_filter.h"
#include "engine/flavors/scream_filter.h"
#include "engine/flavors/twin_filter.h"
#include "engine/flavors/wah_filter.h"
#include "engine/params.h"

#include <cstddef>
#include <tuple>
#include <utility>

namespace fe {

// The flavor classes by FlavorId.
using FlavorClasses = std::tuple<CreamFilter, AcidFilter, SandFilter, ScreamFilter, LiquidFilter, ChaosFilter,
                                 GateFilter, TwinFilter, CombFilter, WahFilter, ChipFilter>;
static_assert(std::tuple_size_v<FlavorClasses> == kFlavorCount);

namespace flavor_list_detail {

template <class Classes, std::size_t... I>
constexpr bool ClassesAtTheirIds(std::index_sequence<I...>) {
  return ((std::tuple_element_t<I, Classes>::kId == static_cast<FlavorId>(I)) && ...);
}

} // namespace flavor_list_detail

// True when each class of the std::tuple Classes sits at the place its kId names.
template <class Classes>
constexpr bool ClassesAtTheirIds() {
  return flavor_list_detail::ClassesAtTheirIds<Classes>(
      std::make_index_sequence<std::tuple_size_v<Classes>>{});
}

// A class out of place would render another flavor's sound under this one's name.
static_assert(ClassesAtTheirIds<FlavorClasses>(),
              "each flavor class sits at its own FlavorId in FlavorClasses");

namespace flavor_list_detail {

template <std::size_t I, class Visitor>
decltype(auto) VisitFrom(int flavor, Visitor& visit) {
  using F = std::tuple_element_t<I, FlavorClasses>;
  if constexpr (I + 1 == std::tuple_size_v<FlavorClasses>) {
    return visit.template operator()<F>();
  } else {
    if (flavor == static_cast<int>(I)) {
      return visit.template operator()<F>();
    }
    return VisitFrom<I + 1>(flavor, visit);
  }
}

} // namespace flavor_list_detail

// Calls visit.template operator()<F>() with the class F of `flavor` and returns what it returns; a number
// outside 0..10 takes CREAM's class, as everywhere a flavor is looked up. Any thread.
template <class Visitor>
decltype(auto) VisitFlavorClass(int flavor, Visitor&& visit) {
  const int id = flavor >= 0 && flavor < kFlavorCount ? flavor : kFlavorCream;
  return flavor_list_detail::VisitFrom<0>(id, visit);
}

} // namespace fe
