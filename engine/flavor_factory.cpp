#include "engine/flavor.h"
#include "engine/flavors/all_flavors.h"
#include "engine/params.h"

namespace fe {

std::unique_ptr<Flavor> MakeFlavor(int index) {
  switch (index) {
  case kFlavorAcid:
    return std::make_unique<AcidFilter>();
  case kFlavorSand:
    return std::make_unique<SandFilter>();
  case kFlavorScream:
    return std::make_unique<ScreamFilter>();
  case kFlavorLiquid:
    return std::make_unique<LiquidFilter>();
  case kFlavorChaos:
    return std::make_unique<ChaosFilter>();
  case kFlavorGate:
    return std::make_unique<GateFilter>();
  case kFlavorTwin:
    return std::make_unique<TwinFilter>();
  case kFlavorComb:
    return std::make_unique<CombFilter>();
  case kFlavorWah:
    return std::make_unique<WahFilter>();
  case kFlavorChip:
    return std::make_unique<ChipFilter>();
  default:
    return std::make_unique<CreamFilter>();
  }
}

} // namespace fe
