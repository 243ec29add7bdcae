// The block renderer of each flavor class: the current flavor's class, picked from the same list as
// MakeFlavor's, runs its RenderBlock instance.

#include "engine/flavors/all_flavors.h"
#include "engine/render_block.h"

namespace fe {

void Engine::RenderCurrentFlavor(float* left, float* right, int frames, const float* cutoffOffsets) {
  VisitFlavorClass(flavor, [&]<class F>() { RenderBlock<F>(left, right, frames, cutoffOffsets); });
}

} // namespace fe
