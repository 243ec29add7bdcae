/*
 * Builds a new instance of the class VisitFlavorClass picks for a flavor number.
 */
#include "engine/flavor.h"
#include "engine/flavors/all_flavors.h"

namespace fe {

std::unique_ptr<Flavor> MakeFlavor(int index) {
  return VisitFlavorClass(index, []<class F>() -> std::unique_ptr<Flavor> { return std::make_unique<F>(); });
}

} // namespace fe
