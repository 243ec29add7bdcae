// The VST3 wrapper: one object that is the component, the audio processor and the edit controller of one
// plug-in instance (simple mode), adapting the host's calls to the framework core's Plugin, which it owns.
// Parameters as the host sees them: 0..n-1 the plug-in's, n the bypass, n+1.. the 130 MIDI-controller
// parameters of channel 1 (controllers 0-127, channel aftertouch, pitch bend), which reach the plug-in as
// MIDI messages. Every entry point is noexcept and answers with a result code.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "framework/core/iplugbase.h"
#include "framework/vst3/abi/ivstaudioprocessor.h"
#include "framework/vst3/abi/ivsteditcontroller.h"
#include "framework/vst3/abi/ivstunits.h"
#include "framework/vst3/abi/linuxrunloop.h"
#include "framework/vst3/bypass_delay.h"
#include "framework/vst3/idle_wake.h"
#include "framework/vst3/midi_from_vst3.h"

namespace iplug {

namespace vst3 {

// IComponent and IEditController both declare getState and setState with the same signature; these two
// layers give each its own implementation in the one object. Their extra virtuals come after the
// interface's slots, so the interface's own layout is untouched.
class ComponentStateSlots : public Steinberg::Vst::IComponent {
public:
  Steinberg::tresult getState(Steinberg::IBStream* state) noexcept final { return getComponentState(state); }
  Steinberg::tresult setState(Steinberg::IBStream* state) noexcept final {
    return setComponentStateFromHost(state);
  }
  virtual Steinberg::tresult getComponentState(Steinberg::IBStream* state) noexcept = 0;
  virtual Steinberg::tresult setComponentStateFromHost(Steinberg::IBStream* state) noexcept = 0;

protected:
  ~ComponentStateSlots() = default;
};

class ControllerStateSlots : public Steinberg::Vst::IEditController {
public:
  Steinberg::tresult getState(Steinberg::IBStream* state) noexcept final { return getControllerState(state); }
  Steinberg::tresult setState(Steinberg::IBStream* state) noexcept final { return setControllerState(state); }
  virtual Steinberg::tresult getControllerState(Steinberg::IBStream* state) noexcept = 0;
  virtual Steinberg::tresult setControllerState(Steinberg::IBStream* state) noexcept = 0;

protected:
  ~ControllerStateSlots() = default;
};

} // namespace vst3

class IPlugVST3 final : public vst3::ComponentStateSlots,
                        public Steinberg::Vst::IAudioProcessor,
                        public vst3::ControllerStateSlots,
                        public Steinberg::Vst::IMidiMapping,
                        public Steinberg::Vst::IUnitInfo,
                        public Steinberg::Vst::IProcessContextRequirements,
                        private IHost {
public:
  using tresult = Steinberg::tresult;
  using int16 = Steinberg::int16;
  using int32 = Steinberg::int32;
  using uint32 = Steinberg::uint32;
  using TBool = Steinberg::TBool;
  using TUID = Steinberg::TUID;
  using FUnknown = Steinberg::FUnknown;
  using IBStream = Steinberg::IBStream;
  using ParamID = Steinberg::Vst::ParamID;
  using ParamValue = Steinberg::Vst::ParamValue;

  // The host's state stream is read into memory up to this size; a longer stream is refused.
  static constexpr int32 kMaxStateBytes = 64 * 1024;
  // Longest latency the bypass path can delay by.
  static constexpr int kMaxBypassLatency = 8192;
  // The longest piece of a block handed to the plug-in, the engine's largest block: the work buffers are
  // sized for at most this, whatever maximum the host announces, and longer blocks are processed in pieces.
  static constexpr int kMaxPieceFrames = 65536;

  // Takes the plug-in, connects itself as its host and runs the plug-in's initial parameter pass. The new
  // object holds one reference. Constructing thread.
  explicit IPlugVST3(std::unique_ptr<Plugin> plugin);

  // Any thread. The wrapped plug-in.
  [[nodiscard]] Plugin& GetPlugin() { return *plug; }

  // The open editor's view offers the run loop of its frame: it serves the idle wake-up unless the run
  // loop of the host's context already does, until the editor closes. Host UI thread.
  void EditorRunLoopOpened(Steinberg::Linux::IRunLoop& loop);
  void EditorRunLoopClosed();

  // FUnknown. Any thread.
  tresult queryInterface(const TUID interfaceId, void** obj) noexcept override;
  uint32 addRef() noexcept override;
  uint32 release() noexcept override;

  // IPluginBase (shared by the component and the controller). Host UI thread.
  tresult initialize(FUnknown* context) noexcept override;
  tresult terminate() noexcept override;

  // IComponent. Host UI thread (state calls: the host's state thread).
  tresult getControllerClassId(TUID classId) noexcept override;
  tresult setIoMode(Steinberg::Vst::IoMode mode) noexcept override;
  int32 getBusCount(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir) noexcept override;
  tresult getBusInfo(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir, int32 index,
                     Steinberg::Vst::BusInfo& bus) noexcept override;
  tresult getRoutingInfo(Steinberg::Vst::RoutingInfo& inInfo,
                         Steinberg::Vst::RoutingInfo& outInfo) noexcept override;
  tresult activateBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir, int32 index,
                      TBool state) noexcept override;
  tresult setActive(TBool state) noexcept override;
  tresult getComponentState(IBStream* state) noexcept override;
  tresult setComponentStateFromHost(IBStream* state) noexcept override;

  // IAudioProcessor. process: audio thread; setProcessing: audio or UI thread; the rest: host UI thread.
  tresult setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs, int32 numIns,
                             Steinberg::Vst::SpeakerArrangement* outputs, int32 numOuts) noexcept override;
  tresult getBusArrangement(Steinberg::Vst::BusDirection dir, int32 index,
                            Steinberg::Vst::SpeakerArrangement& arr) noexcept override;
  tresult canProcessSampleSize(int32 symbolicSampleSize) noexcept override;
  uint32 getLatencySamples() noexcept override;
  tresult setupProcessing(Steinberg::Vst::ProcessSetup& setup) noexcept override;
  tresult setProcessing(TBool state) noexcept override;
  tresult process(Steinberg::Vst::ProcessData& data) noexcept override;
  uint32 getTailSamples() noexcept override;

  // IEditController. Host UI thread.
  tresult setComponentState(IBStream* state) noexcept override;
  tresult getControllerState(IBStream* state) noexcept override;
  tresult setControllerState(IBStream* state) noexcept override;
  int32 getParameterCount() noexcept override;
  tresult getParameterInfo(int32 paramIndex, Steinberg::Vst::ParameterInfo& info) noexcept override;
  tresult getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                Steinberg::Vst::String128 string) noexcept override;
  tresult getParamValueByString(ParamID id, Steinberg::Vst::TChar* string,
                                ParamValue& valueNormalized) noexcept override;
  ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) noexcept override;
  ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) noexcept override;
  ParamValue getParamNormalized(ParamID id) noexcept override;
  tresult setParamNormalized(ParamID id, ParamValue value) noexcept override;
  tresult setComponentHandler(Steinberg::Vst::IComponentHandler* handler) noexcept override;
  Steinberg::IPlugView* createView(Steinberg::FIDString name) noexcept override;

  // IMidiMapping. Host UI thread.
  tresult getMidiControllerAssignment(int32 busIndex, int16 channel,
                                      Steinberg::Vst::CtrlNumber midiControllerNumber,
                                      ParamID& id) noexcept override;

  // IUnitInfo: one root unit, no program list. Host UI thread.
  int32 getUnitCount() noexcept override;
  tresult getUnitInfo(int32 unitIndex, Steinberg::Vst::UnitInfo& info) noexcept override;
  int32 getProgramListCount() noexcept override;
  tresult getProgramListInfo(int32 listIndex, Steinberg::Vst::ProgramListInfo& info) noexcept override;
  tresult getProgramName(Steinberg::Vst::ProgramListID listId, int32 programIndex,
                         Steinberg::Vst::String128 name) noexcept override;
  tresult getProgramInfo(Steinberg::Vst::ProgramListID listId, int32 programIndex,
                         Steinberg::Vst::CString attributeId,
                         Steinberg::Vst::String128 attributeValue) noexcept override;
  tresult hasProgramPitchNames(Steinberg::Vst::ProgramListID listId, int32 programIndex) noexcept override;
  tresult getProgramPitchName(Steinberg::Vst::ProgramListID listId, int32 programIndex, int16 midiPitch,
                              Steinberg::Vst::String128 name) noexcept override;
  Steinberg::Vst::UnitID getSelectedUnit() noexcept override;
  tresult selectUnit(Steinberg::Vst::UnitID unitId) noexcept override;
  tresult getUnitByBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir, int32 busIndex,
                       int32 channel, Steinberg::Vst::UnitID& unitId) noexcept override;
  tresult setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream* data) noexcept override;

  // IProcessContextRequirements. Any thread.
  uint32 getProcessContextRequirements() noexcept override;

private:
  enum class ParamKind { Plugin, Bypass, MidiController, None };

  ~IPlugVST3();

  // IHost
  void BeginEdit(int paramIdx) override;
  void PerformEdit(int paramIdx, double normalized) override;
  void EndEdit(int paramIdx) override;
  void LatencyChanged(int samples) override;
  void IdleRequested() override;

  [[nodiscard]] ParamKind KindOf(ParamID id) const;
  [[nodiscard]] ParamID BypassId() const;
  [[nodiscard]] ParamID MidiControllerId(int32 controller) const;
  [[nodiscard]] bool AcceptsChannels(int inputs, int outputs) const;
  void Prepare();
  // The plug-in's idle tick, then the latency report to the host if it changed. UI thread.
  void RunIdle();
  // Where no host run loop serves the idle wake-up, UI-thread entry points run the idle work that was
  // asked for, at most every kEntryIdleInterval.
  void IdleFromEntryPoint();
  static constexpr std::chrono::milliseconds kEntryIdleInterval{20};

  // The frames [start, start + length) of a host block of blockFrames that go to the plug-in in one call.
  struct Piece {
    int32 start;
    int32 length;
    int32 blockFrames;
  };
  // The parameter changes that fall in piece applied, and its MIDI, with offsets relative to it, queued for
  // the plug-in's next call.
  void DeliverChangesForPiece(const Steinberg::Vst::ProcessData& data, const Piece& piece);
  void ApplyParameterChanges(Steinberg::Vst::IParameterChanges* changes, const Piece& piece);
  void QueueControllerMessages(Steinberg::Vst::IParameterChanges* changes, const Piece& piece);
  void QueueEvents(Steinberg::Vst::IEventList* events, const Piece& piece);
  void RenderAudio(Steinberg::Vst::ProcessData& data);

  std::atomic<uint32> refCount{1};
  std::unique_ptr<Plugin> plug;
  vst3::IdleWake idleWake{[this] { RunIdle(); }};
  bool idleOnEditorLoop = false; // the open editor's run loop serves idleWake
  bool inIdleTurn = false;
  std::chrono::steady_clock::time_point lastEntryIdle{};
  Steinberg::Vst::IComponentHandler* componentHandler = nullptr;
  bool initialized = false;

  std::vector<std::pair<int, int>> channelIO; // accepted (inputs, outputs) pairs
  int inputChannels = 2;
  bool inputBusActive = true;
  Steinberg::Vst::ProcessSetup processSetup{Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, 1024,
                                            44100.0};

  std::atomic<int> latencyKnownByHost{0};
  std::unique_ptr<std::atomic<double>[]> midiControllerValues;

  // Audio-thread work buffers, sized by setupProcessing.
  int capacity = 0;
  std::vector<double> inputWork[2];
  std::vector<double> outputWork[2];
  vst3::BypassDelay bypassDelay;
};

} // namespace iplug
