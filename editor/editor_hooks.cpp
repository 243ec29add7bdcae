/*
 * Builds the editor hooks: a factory that creates a graphics context at 60 frames per second with
 * scale 1, plus lambdas that forward to BuildEditorLayout and UpdateEditorForParam.
 */
#include "editor/editor_hooks.h"

#include "editor/editor_layout.h"
#include "editor/param_view_update.h"
#include "framework/graphics/igraphics.h"

namespace {

constexpr int kFramesPerSecond = 60;

} // namespace

TarragonEditorHooks MakeEditorHooks() {
  TarragonEditorHooks hooks;
  hooks.makeGraphics = [](Tarragon& plugin, int width, int height) -> iplug::igraphics::IGraphics* {
    return new iplug::igraphics::IGraphics(&plugin, width, height, kFramesPerSecond, 1.f);
  };
  hooks.buildLayout = [](iplug::igraphics::IGraphics& g, Tarragon& plugin) { BuildEditorLayout(g, plugin); };
  hooks.updateForParam = [](iplug::igraphics::IGraphics& g, Tarragon& plugin, int paramIdx) {
    UpdateEditorForParam(g, plugin, paramIdx);
  };
  return hooks;
}
