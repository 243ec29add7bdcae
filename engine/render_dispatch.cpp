// The block renderer of each flavor class: the one place that maps a flavor number to the class whose
// RenderBlock instance runs. It must agree with MakeFlavor (engine/flavor_factory.cpp).

#include "engine/flavors/all_flavors.h"
#include "engine/render_block.h"

namespace fe {

void Engine::RenderCurrentFlavor(float* left, float* right, int frames, const float* cutoffOffsets) {
  switch (flavor) {
  case kFlavorAcid:
    RenderBlock<AcidFilter>(left, right, frames, cutoffOffsets);
    break;
  case kFlavorSand:
    RenderBlock<SandFilter>(left, right, frames, cutoffOffsets);
    break;
  case kFlavorScream:
    RenderBlock<ScreamFilter>(left, right, frames, cutoffOffsets);
    break;
  case kFlavorLiquid:
    RenderBlock<LiquidFilter>(left, right, frames, cutoffOffsets);
    break;
  case kFlavorChaos:
    RenderBlock<ChaosFilter>(left, right, frames, cutoffOffsets);
    break;
  case kFlavorGate:
    RenderBlock<GateFilter>(left, right, frames, cutoffOffsets);
    break;
  case kFlavorTwin:
    RenderBlock<TwinFilter>(left, right, frames, cutoffOffsets);
    break;
  case kFlavorComb:
    RenderBlock<CombFilter>(left, right, frames, cutoffOffsets);
    break;
  case kFlavorWah:
    RenderBlock<WahFilter>(left, right, frames, cutoffOffsets);
    break;
  case kFlavorChip:
    RenderBlock<ChipFilter>(left, right, frames, cutoffOffsets);
    break;
  default:
    RenderBlock<CreamFilter>(left, right, frames, cutoffOffsets);
    break;
  }
}

} // namespace fe
