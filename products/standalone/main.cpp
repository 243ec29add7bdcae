// The Tarragon standalone program: the plug-in class on an audio device with MIDI input, in a window.
#include <memory>
#include <mutex>
#include <utility>

#include "editor/editor_hooks.h"
#include "framework/app/iplug_app_host.h"
#include "framework/app/standard_streams.h"
#include "plugin/tarragon.h"
#include "resources/embedded_lookup.h"
#include "uidriver/port/tarragon_port.h"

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
  TarragonEditorHooks hooks = MakeEditorHooks();
  hooks.startDriver = StartTarragonDriver;
  SetTarragonEditorHooks(std::move(hooks));
  iplug::igraphics::SetDefaultResourceLookup(res::EmbeddedResourceLookup(), res::ReleaseEmbeddedPages);
  return iplug::IPlugAPPHost::Run(iplug::AppConfig{"Tarragon"}, CreateTarragon);
}
