// The Tarragon standalone program: the plug-in class on an audio device with MIDI input, in a window.
#include <memory>
#include <mutex>
#include <utility>

#include "framework/app/iplug_app_host.h"
#include "framework/app/standard_streams.h"
#include "plugin/tarragon.h"
#include "resources/embedded_lookup.h"

#ifdef TARRAGON_HAS_EDITOR
#include "editor/editor_hooks.h"
#endif
#ifdef TARRAGON_HAS_AUTOMATION
#include "uidriver/port/tarragon_port.h"
#endif

namespace {

// Instances are constructed one at a time, as in the plug-in module.
std::unique_ptr<iplug::Plugin> CreateTarragon(const iplug::InstanceInfo& info) {
  static std::mutex creation;
  std::lock_guard lock(creation);
  return std::make_unique<Tarragon>(info);
}

} // namespace

int main() {
  if (!iplug::OpenClosedStandardStreams()) {
    return 1; // no /dev/null: later output could land in any file or connection the program opens
  }
#ifdef TARRAGON_HAS_EDITOR
  TarragonEditorHooks hooks = MakeEditorHooks();
#ifdef TARRAGON_HAS_AUTOMATION
  hooks.startDriver = StartTarragonDriver;
#endif
  SetTarragonEditorHooks(std::move(hooks));
#endif
  iplug::igraphics::SetDefaultResourceLookup(res::EmbeddedResourceLookup());
  return iplug::IPlugAPPHost::Run(iplug::AppConfig{"Tarragon"}, CreateTarragon);
}
