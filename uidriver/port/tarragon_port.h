// The plug-in's automation port: finds the editor's controls by label, automation id or parameter, turns the
// editor to its back face or chooses a flavor, reads the parameters, the gesture log and the open text
// entry. UI thread only (the driver's tick).
#pragma once

#include "framework/graphics/icontrol.h"
#include "plugin/tarragon.h"
#include "uidriver/driver_config.h"
#include "uidriver/port.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// The parameter name with only its ASCII letters and digits, case kept ("PING SENSE" -> "PINGSENSE").
[[nodiscard]] std::string ParamNameKey(const std::string& name);
// "back" and "flavor-<name>" for every flavor, in flavor order.
[[nodiscard]] std::vector<std::string> ListSurfaces();

struct ControlEntry {
  std::string label;
  std::string id;
  int parameter = -1;
  iplug::IControl* control = nullptr;
  mwui::Rect rect; // editor logical pixels
};

[[nodiscard]] std::vector<ControlEntry> CollectControls(iplug::igraphics::IGraphics& editor,
                                                        Tarragon& plugin);

class TarragonMWUIPort final : public mwui::Port {
public:
  TarragonMWUIPort(Tarragon& plugin, iplug::GestureLog& log);

  bool Locate(const mwui::Selector& selector, mwui::Rect& rect, std::string& detail) override;
  std::string SetSurface(const std::string& name, bool open) override;
  const iplug::GestureLog* GetGestureLog() override { return log; }
  int ParamCount() override;
  double ParamValue(int index) override;
  int ParamIndex(const std::string& nameKey) override;
  std::string ParamName(int index) override;
  bool IsPopupMenuOpen() override { return false; }
  int LocateMenuItem(const std::string& item, mwui::Rect& rect, std::string& detail) override;
  bool GetTextEntry(mwui::Rect& rect, std::string& text) override;
  bool CapturePng(const std::string&) override { return false; }
  bool CanQuit() override;
  void Idle() override {}
  void OnScriptLoaded() override {}
  double SettleMs() override { return 50.0; }

private:
  Tarragon* plugin;
  iplug::GestureLog* log;
  std::unordered_map<std::string, int> nameKeys;
};

// The plug-in's driver starter: when a script asks for a run, a port and the configuration ("tilted-rake",
// the surfaces, the editor's screen scale) go to the driver on the editor's window. UI thread.
[[nodiscard]] std::shared_ptr<mwui::Driver> StartTarragonDriver(Tarragon& plugin);
