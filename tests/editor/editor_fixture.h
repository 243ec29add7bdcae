#pragma once

// A plug-in with its editor open headless, as the framework opens it: graphics from the plug-in's
// stored function, the layout, then the attachment.

#include "editor/editor_hooks.h"
#include "engine/params.h"
#include "framework/graphics/igraphics.h"
#include "framework/graphics/shared_images.h"
#include "plugin/tarragon.h"

#include <gtest/gtest.h>

#include <memory>

class OpenEditor : public ::testing::Test {
protected:
  void SetUp() override {
    SetTarragonEditorHooks(MakeEditorHooks());
    // Every test opens as a fresh process would: nothing decoded by an earlier test is kept.
    iplug::igraphics::SharedImages::Default()->ReleaseKept();
  }
  void TearDown() override {
    if (graphics) {
      plugin.DetachEditor();
    }
    SetTarragonEditorHooks({});
  }

  // Opens the editor; set parameters before to open it on them.
  void Open() {
    graphics.reset(plugin.MakeEditorGraphics());
    ASSERT_NE(graphics, nullptr);
    ASSERT_TRUE(plugin.LayoutEditor(*graphics));
    plugin.AttachEditor(*graphics, *graphics);
  }

  void SetPlain(int id, double value) { plugin.GetParam(id)->Set(value); }

  iplug::IGraphics& G() { return *graphics; }

  Tarragon plugin{iplug::InstanceInfo{}};
  std::unique_ptr<iplug::IGraphics> graphics;
};
