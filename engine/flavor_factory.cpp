#include "engine/flavor.h"
#include "engine/flavors/all_flavors.h"
#include "engine/params.h"

namespace fe {

std::unique_ptr<Flavor> MakeFlavor(int index) {
  switch (index) {
  default:
    return std::make_unique<CreamFilter>();
  }
}

} // namespace fe
