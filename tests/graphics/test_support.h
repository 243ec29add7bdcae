// Shared fixtures of the graphics tests: a plug-in that logs the editor hooks and a control that logs
// the hooks the framework calls on it.
#pragma once

#include "framework/core/iplugbase.h"
#include "framework/graphics/igraphics.h"

#include <string>
#include <vector>

namespace gfxtest {

using namespace iplug;

// Parameters: 0 "cutoff" continuous 20..20000, 1 "mode" list of three, 2 "gain" continuous 0..1 step 0.01.
class LoggingPlugin : public Plugin {
public:
  // MakeConfig runs before the Plugin base is built and sets three parameters, so GetParam(0) to
  // GetParam(2) exist by the time this body runs.
  LoggingPlugin() : Plugin(InstanceInfo{}, MakeConfig()) {
    GetParam(0)->InitContinuous("cutoff", 1000.0, 20.0, 20000.0, 1.0, "Hz");
    GetParam(1)->InitList("mode", 1, {"low", "band", "high"});
    GetParam(2)->InitContinuous("gain", 0.5, 0.0, 1.0, 0.01);
  }

  // Each editor hook adds a line such as "begin 1" to the log and then calls the base, so tests
  // can check the begin, send, end order while the plug-in still acts on the edit.
  void BeginEditFromEditor(int p) override {
    log.push_back("begin " + std::to_string(p));
    Plugin::BeginEditFromEditor(p);
  }
  void SendValueFromEditor(int p, double v) override {
    log.push_back("send " + std::to_string(p));
    // Only the newest value is kept; it stays at -1 until the first send.
    lastSent = v;
    Plugin::SendValueFromEditor(p, v);
  }
  void EndEditFromEditor(int p) override {
    log.push_back("end " + std::to_string(p));
    Plugin::EndEditFromEditor(p);
  }

  std::vector<std::string> log;
  double lastSent = -1.0;

private:
  // This must be static because the constructor calls it in its initializer list, before any
  // member of this object exists.
  static Config MakeConfig() {
    Config c;
    c.nParams = 3;
    return c;
  }
};

class LoggingControl : public IControl {
public:
  // The control keeps a reference to the caller's vector, so the sink must outlive the control,
  // and several controls may share one log.
  LoggingControl(const IRECT& r, int param, std::vector<std::string>& sink) : IControl(r, param), log(sink) {}

  void HandleMouseDown(float x, float y, const IMouseMod& mod) override {
    log.push_back(std::string(mod.R ? "right-down " : "down ") + Pos(x, y));
  }
  void HandleMouseUp(float x, float y, const IMouseMod&) override { log.push_back("up " + Pos(x, y)); }
  // Drags log the deltas, not the position, so a move of 3.9 by -2.2 logs "drag 3,-2".
  void HandleMouseDrag(float, float, float dX, float dY, const IMouseMod&) override {
    log.push_back("drag " + Pos(dX, dY));
  }
  void HandleDoubleClick(float x, float y, const IMouseMod&) override { log.push_back("dbl " + Pos(x, y)); }
  void HandleWheel(float, float, const IMouseMod&, float d) override { log.push_back("wheel " + Pos(d, 0)); }
  void HandleTouchCancel(float, float, const IMouseMod&) override { log.push_back("cancel"); }
  // This returns true only for the left arrow, so tests can tell a key the control takes from one
  // it passes on.
  bool HandleKeyDown(float, float, const IKeyPress& key) override {
    log.push_back("key " + std::to_string(key.VK));
    return key.VK == vk::kLeft;
  }
  // With contextItems empty, the menu gets no items.
  void BuildContextMenu(IPopupMenu& menu) override {
    for (const std::string& item : contextItems) {
      menu.AddItem(item);
    }
  }
  void HandleContextChoice(int index) override { log.push_back("context " + std::to_string(index)); }
  void HandleMenuChoice(IPopupMenu* menu) override {
    // A null menu is logged as a dismissal instead of a chosen index.
    log.push_back(menu ? "menu " + std::to_string(menu->GetChosenItemIdx()) : "menu dismissed");
  }
  void Paint(IGraphics& g) override { g.FillRect(color, mRECT); }

  // int() truncates toward zero, so (14.7, -0.5) gives "14,0".
  static std::string Pos(float a, float b) { return std::to_string(int(a)) + "," + std::to_string(int(b)); }

  std::vector<std::string>& log;
  std::vector<std::string> contextItems;
  IColor color{255, 200, 0, 0};
};

} // namespace gfxtest
