#pragma once

// Every flavor class of the engine. Adding a flavor touches three places, one line each:
//   1. here: include the class's header (engine/flavors/<name>_filter.h, class marked final) and name the
//      class in FlavorClasses at its FlavorId;
//   2. engine/flavor_factory.cpp, MakeFlavor: a case that builds the class for its FlavorId;
//   3. engine/render_dispatch.cpp, RenderCurrentFlavor: a case that runs RenderBlock<TheClass>.
// The factory and the dispatch must name the same class for an id: the renderer calls the current pair
// through that class without a virtual call (debug builds assert the match).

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

#include <tuple>

namespace fe {

// The flavor classes by FlavorId, for code that runs over every class at compile time.
using FlavorClasses = std::tuple<CreamFilter, AcidFilter, SandFilter, ScreamFilter, LiquidFilter, ChaosFilter,
                                 GateFilter, TwinFilter, CombFilter, WahFilter, ChipFilter>;
static_assert(std::tuple_size_v<FlavorClasses> == kFlavorCount);

} // namespace fe
