/*
 * Sets up the plug-in instance: its configuration, one parameter per spec with a cached copy of
 * each value, the factory presets as framework presets, and editor functions that look up the
 * process-wide editor hooks when they are called.
 */
#include "plugin/tarragon.h"

#include <string>
#include <utility>

#include "plugin/factory_presets.h"
#include "plugin/state_chunk.h"
#include "product_info.h"

namespace {

using fe::kParamSpecs;

iplug::Config MakeConfig() {
  iplug::Config config;
  config.nParams = fe::kParamCount;
  config.nPresets = kFactoryPresetCount;
  // One-in/two-out and two-in/two-out layouts; RenderChunk treats fewer than two connected inputs
  // as mono.
  config.channelIOStr = "1-2 2-2";
  config.pluginName = product::kName;
  config.productName = product::kName;
  config.mfrName = product::kMakerName;
  config.vendorVersion =
      iplug::MakeVersion(product::kVersionMajor, product::kVersionMinor, product::kVersionPatch);
  config.uniqueID = iplug::FourCharCode(product::kPluginCode);
  config.mfrID = iplug::FourCharCode(product::kMakerCode);
  // The real latency is reported once processing is prepared.
  config.latency = 0;
  config.plugDoesMidiIn = true;
  config.plugDoesMidiOut = false;
  config.plugDoesMPE = false;
  config.plugType = iplug::PluginType::Effect;
  config.plugHasUI = true;
  config.plugWidth = Tarragon::kCompactWidth;
  config.plugHeight = Tarragon::kEditorHeight;
  config.minWidth = 153;
  config.maxWidth = 1380;
  config.minHeight = 217;
  config.maxHeight = 1956;
  // The host cannot resize; size changes go through RequestResize and OnIdleTick.
  config.plugHostResize = false;
  return config;
}

// Copies any range of C strings into the string list that InitList takes.
std::vector<std::string> Names(const auto& names) {
  return {std::begin(names), std::end(names)};
}

// One hook set for the whole process, shared by every instance; SetTarragonEditorHooks replaces
// it.
TarragonEditorHooks& RegisteredHooks() {
  static TarragonEditorHooks hooks;
  return hooks;
}

} // namespace

void SetTarragonEditorHooks(TarragonEditorHooks hooks) {
  RegisteredHooks() = std::move(hooks);
}

const TarragonEditorHooks& EditorHooksForInstance() {
  return RegisteredHooks();
}

Tarragon::Tarragon(const iplug::InstanceInfo& info) : Plugin(info, MakeConfig()) {
  SetTailSize(iplug::kInfiniteTail);
  DeclareParameters();
  // An edit the editor sends reaches the processor again when the host plays it back; for these two
  // momentary controls that would strike twice.
  SetFiltersHostEchoes(fe::kParamPing);
  SetFiltersHostEchoes(fe::kParamPerfStrike);
  // Each preset goes over as 42 bare doubles without the magic, a form DecodeStateChunk also
  // accepts.
  HandFactoryPresetsToFramework();
  SetEditorSize(EditorWidth(), kEditorHeight);
  SetEditorFunctions(
      [this]() -> iplug::igraphics::IGraphics* {
        // The hooks are read at call time rather than at construction, so hooks set after this
        // instance was made still apply; without makeGraphics no editor is built.
        const auto& make = EditorHooksForInstance().makeGraphics;
        return make ? make(*this, EditorWidth(), kEditorHeight) : nullptr;
      },
      [this](iplug::igraphics::IGraphics& graphics) {
        if (const auto& build = EditorHooksForInstance().buildLayout) {
          build(graphics, *this);
        }
      });
}

Tarragon::~Tarragon() = default;

void Tarragon::DeclareParameters() {
  for (int id = 0; id < fe::kParamCount; ++id) {
    const fe::ParamSpec& spec = kParamSpecs[static_cast<std::size_t>(id)];
    // Seeding the cache means CachedValue and SendValuesToEngine see the defaults before the host
    // sets any value.
    valueCache[static_cast<std::size_t>(id)].store(spec.defaultValue, std::memory_order_relaxed);
    iplug::IParam& param = *GetParam(id);
    switch (id) {
    case fe::kParamFlavor:
      param.InitList(spec.name, 0, Names(fe::kFlavorNames));
      break;
    case fe::kParamSource:
      param.InitList(spec.name, 0, Names(fe::kSourceNames));
      break;
    case fe::kParamProcessing:
      // Unlike FLAVOR and SOURCE, which start at entry 0, PROCESSING starts at its spec default.
      param.InitList(spec.name, static_cast<int>(spec.defaultValue), {"Med", "High"});
      break;
    case fe::kParamPing:
    case fe::kParamPerfXy:
    case fe::kParamPerfWah:
    case fe::kParamPerfKill:
    case fe::kParamPerfRise:
    case fe::kParamPerfDry:
      param.InitSwitch(spec.name, false);
      break;
    case fe::kParamTwinDual:
    case fe::kParamTwinLink:
    case fe::kParamScreamDual:
      // These switches take their on or off state from the spec default, while PING and the
      // perform switches start off.
      param.InitSwitch(spec.name, spec.defaultValue > 0.5);
      break;
    case fe::kParamCutoff:
    case fe::kParamTwinCutoffA:
    case fe::kParamTwinCutoffB:
    case fe::kParamScreamHpCutoff:
    case fe::kParamScreamLpCutoff:
      param.InitContinuous(spec.name, spec.defaultValue, spec.min, spec.max, 0.01, "Hz",
                           iplug::IParam::ShapeExp());
      break;
    case fe::kParamGateTail:
      param.InitContinuous(spec.name, spec.defaultValue, spec.min, spec.max, 0.01, "x",
                           iplug::IParam::ShapeExp());
      break;
    case fe::kParamOutput:
      param.InitContinuous(spec.name, spec.defaultValue, spec.min, spec.max, 0.1, "dB",
                           iplug::IParam::ShapeLinear());
      break;
    default:
      param.InitContinuous(spec.name, spec.defaultValue, spec.min, spec.max, 0.001, "",
                           iplug::IParam::ShapeLinear());
      break;
    }
  }
}

void Tarragon::HandFactoryPresetsToFramework() {
  const FactoryPreset* presets = GetFactoryPresets();
  for (int i = 0; i < kFactoryPresetCount; ++i) {
    iplug::IByteChunk chunk;
    for (const double value : presets[i].values) {
      chunk.PutDouble(value);
    }
    MakePresetFromChunk(presets[i].name, chunk);
  }
}

double Tarragon::CachedValue(int paramIdx) const {
  // Out-of-range indexes read 0.0 instead of touching the array.
  return paramIdx >= 0 && paramIdx < fe::kParamCount
             ? valueCache[static_cast<std::size_t>(paramIdx)].load(std::memory_order_relaxed)
             : 0.0;
}
