// Installs the product's embedded fonts and art as the graphics layer's default lookup when the test
// program starts, before any test makes an IGraphics.
#include "framework/graphics/resource_lookup.h"
#include "resources/embedded_lookup.h"

namespace {

[[maybe_unused]] const bool gInstalled = [] {
  iplug::igraphics::SetDefaultResourceLookup(res::EmbeddedResourceLookup(), res::ReleaseEmbeddedPages);
  return true;
}();

} // namespace
