#pragma once

// The plug-in base: what every wrapper (VST3, standalone, test host) drives and what the plug-in class
// overrides. The base owns the parameters, the preset slots and the processing facts (sample rate, block
// size, tempo, connected inputs, latency, tail, bypass); the wrappers are thin adapters that translate
// their host's calls into the calls below and implement IHost. The editor side is reached only through
// IEditorView and two stored factory functions, so the core does not depend on graphics.
//
// Call order a wrapper follows:
//   construct the plug-in, SetHost, OnParamReset(EParamSource::Init);
//   set-up: SetSampleRateAndBlockSize, then PrepareProcessing (also when processing is switched off);
//   per block: SetParameterFromHostProcessor for each change, QueueMidiMessage for each event,
//              SetTransportTempo, SetConnectedInputChannels, then ProcessAudioBlock;
//   UI: OnIdleTick soon after each RequestIdleTick; editor: MakeEditorGraphics, LayoutEditor, AttachEditor
//   ... DetachEditor; state: WriteHostState / ReadHostState.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/config.h"
#include "framework/core/hostecho.h"
#include "framework/core/ibytechunk.h"
#include "framework/core/ihost.h"
#include "framework/core/imidimsg.h"
#include "framework/core/iparam.h"

namespace iplug::igraphics {
class IGraphics;
} // namespace iplug::igraphics

namespace iplug {

// Where a parameter change came from.
enum class EParamSource { Init, Host, UI, Preset };

// "Init", "host", "UI", "Preset". Any thread.
[[nodiscard]] const char* ParamSourceName(EParamSource source);

// The tail length that hosts read as infinite.
inline constexpr int kInfiniteTail = 0x7FFFFFFF;

// A factory preset slot: a name and the chunk ReadStateChunk recalls.
struct IPreset {
  std::string name;
  IByteChunk chunk;
};

class Plugin {
public:
  // Creates the editor's graphics object; the caller owns the result (null: no editor).
  using MakeGraphicsFunc = std::function<igraphics::IGraphics*()>;
  // Builds the editor's controls into the graphics object.
  using LayoutFunc = std::function<void(igraphics::IGraphics&)>;

  // Creates config.nParams parameters (continuous 0..1 until the plug-in initialises them) and room for
  // config.nPresets preset slots. Constructing thread.
  Plugin(const InstanceInfo& info, const Config& config);
  virtual ~Plugin();
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  // ---- Hooks the plug-in overrides -------------------------------------------------------------------

  // Parameter paramIdx has a new value in its IParam. Runs on the thread of the change: audio (host
  // automation), UI (editor), state thread (state read), constructing thread (OnParamReset).
  virtual void OnParamValueChange(int paramIdx);
  // Editor-side reaction to a parameter change; UI thread (or the host's state thread for state reads).
  virtual void OnEditorParamChange(int paramIdx, EParamSource source);
  // Processing set up or switched off; sample rate and block size are known. Set-up thread.
  virtual void PrepareProcessing();
  // One block: inputs and outputs are arrays of channel pointers to 64-bit samples; always two outputs;
  // inputs may be null. Default: silence. Audio thread.
  virtual void ProcessAudioBlock(double** inputs, double** outputs, int frames);
  // One MIDI message for the coming block. Audio thread.
  virtual void QueueMidiMessage(const IMidiMsg& message);
  // Appends the plug-in's state; false on failure. Host's state thread or UI thread.
  [[nodiscard]] virtual bool WriteStateChunk(IByteChunk& chunk);
  // Reads a state from startPos; returns the position after it, or -1 (nothing changed). Default: -1.
  // Host's state thread or UI thread.
  [[nodiscard]] virtual int ReadStateChunk(const IByteChunk& chunk, int startPos);
  // After a state load or a preset recall. Default: PushAllParamsToControls. Host's state thread or UI
  // thread.
  virtual void OnStateRestored();
  // The idle tick, soon after RequestIdleTick asked for it (several requests may share one tick). UI
  // thread.
  virtual void OnIdleTick();
  // After AttachEditor. Default: PushAllParamsToControls. UI thread.
  virtual void OnEditorOpened();
  // From DetachEditor, before the editor's controls and graphics go away. UI thread.
  virtual void OnEditorClosed();
  // Editor gestures: mouse down on a control bound to paramIdx, each new value, mouse up. The base
  // versions are the framework's steps (BeginInformHost..., SendParameterValueFromUI, EndInformHost...);
  // an override calls them. UI thread.
  virtual void BeginEditFromEditor(int paramIdx);
  virtual void SendValueFromEditor(int paramIdx, double normalized);
  virtual void EndEditFromEditor(int paramIdx);

  // ---- Framework steps (not hooks) ---------------------------------------------------------------------

  // Forwards to OnParamValueChange for an index in range. sampleOffset is informational (-1: none).
  // Thread of the change.
  void OnParamChange(int paramIdx, EParamSource source, int sampleOffset = -1);
  // OnParamChange and OnEditorParamChange for every parameter, in index order. Wrappers call it once with
  // EParamSource::Init after construction. Constructing or UI thread.
  void OnParamReset(EParamSource source);
  // Tells the host a gesture begins / ends, uncounted by any plug-in log. UI thread.
  void BeginInformHostOfParamChangeFromUI(int paramIdx);
  void EndInformHostOfParamChangeFromUI(int paramIdx);
  // The framework's value pass: sets the parameter from the normalised value, sends it to the host as an
  // edit, runs OnParamChange (UI) and OnEditorParamChange (UI). UI thread.
  void SendParameterValueFromUI(int paramIdx, double normalized);
  // Gives the parameter's current normalised value to its controls in the open editor (nothing when no
  // editor is attached). UI thread.
  void PushParamToControls(int paramIdx);
  void PushAllParamsToControls();

  // Asks the wrapper for an idle tick (IHost::IdleRequested); nothing without a host. Any thread,
  // real-time safe.
  void RequestIdleTick();

  // ---- Host -> plug-in -----------------------------------------------------------------------------------

  // Connects the host interface (null disconnects). UI thread, before processing starts.
  void SetHost(IHost* hostInterface);
  [[nodiscard]] IHost* GetHost() const { return mHost; }
  // A value from the host's processing parameter changes: sets the parameter, runs OnParamChange (host).
  // A value that plays back an edit of a parameter marked with SetFiltersHostEchoes is dropped. A value
  // that is not finite or an index out of range is ignored. Audio thread.
  void SetParameterFromHostProcessor(int paramIdx, double normalized, int sampleOffset);
  // A value the host sets from its controller side: sets the parameter, runs OnParamChange (host),
  // OnEditorParamChange (host) and pushes it to the controls. UI thread.
  void SetParameterFromHostController(int paramIdx, double normalized);
  // Marks a parameter whose editor edits the host plays back must not be applied a second time
  // (momentary controls). Constructing thread.
  void SetFiltersHostEchoes(int paramIdx);

  // ---- Parameters and configuration ----------------------------------------------------------------------

  // Any thread.
  [[nodiscard]] const Config& GetConfig() const { return mConfig; }
  [[nodiscard]] const InstanceInfo& GetInstanceInfo() const { return mInstanceInfo; }
  [[nodiscard]] int NParams() const { return mConfig.nParams; }
  // Null for an index out of range. Any thread.
  [[nodiscard]] IParam* GetParam(int paramIdx);
  [[nodiscard]] const IParam* GetParam(int paramIdx) const;

  // ---- Processing facts
  // -------------------------------------------------------------------------------------

  // Set-up thread.
  void SetSampleRateAndBlockSize(double mSampleRate, int mBlockSize);
  // Any thread (stable while processing).
  [[nodiscard]] double GetSampleRate() const { return mSampleRate; }
  [[nodiscard]] int GetBlockSize() const { return mBlockSize; }
  // The host's tempo for the coming block; 0 when the host gives none. Audio thread.
  void SetTransportTempo(double beatsPerMinute);
  // Last tempo the host gave (0: none). Any thread.
  [[nodiscard]] double GetTempo() const { return mTempo.load(std::memory_order_relaxed); }
  // Input channels connected for the coming block (0 when the input bus is inactive). Audio or set-up thread.
  void SetConnectedInputChannels(int channels);
  [[nodiscard]] int NConnectedInputChannels() const {
    return mConnectedInputs.load(std::memory_order_relaxed);
  }
  // Stores the latency and tells the host (IHost::LatencyChanged). Set-up or UI thread.
  void SetLatency(int samples);
  // Latency last handed to SetLatency. Any thread.
  [[nodiscard]] int GetLatency() const { return mLatency.load(std::memory_order_relaxed); }
  // Tail length in samples; kInfiniteTail reads as infinite. Constructing thread / any thread.
  void SetTailSize(int samples) { mTailSize = samples; }
  [[nodiscard]] int GetTailSize() const { return mTailSize; }
  // The host's bypass flag, kept for the host state. Any thread.
  void SetBypassed(bool bypassed) { mBypass.store(bypassed, std::memory_order_relaxed); }
  [[nodiscard]] bool GetBypassed() const { return mBypass.load(std::memory_order_relaxed); }

  // ---- Host state
  // -------------------------------------------------------------------------------------------

  // WriteStateChunk followed by the bypass flag as a little-endian 32-bit integer (1 bypassed, else 0).
  // Host's state thread.
  [[nodiscard]] bool WriteHostState(IByteChunk& chunk);
  // ReadStateChunk from position 0; false (nothing changed) when it rejects the data. Otherwise reads the
  // bypass flag when 4 bytes follow the state, then runs OnStateRestored. Host's state thread.
  [[nodiscard]] bool ReadHostState(const IByteChunk& chunk);

  // ---- Factory preset slots
  // ----------------------------------------------------------------------------------

  // Fills the next free slot with a copy of chunk; false when every slot is taken. Constructing thread.
  bool MakePresetFromChunk(std::string name, const IByteChunk& chunk);
  // Slots filled so far. Any thread.
  [[nodiscard]] int NPresets() const { return static_cast<int>(mPresets.size()); }
  // Null for an index out of range. Any thread.
  [[nodiscard]] const IPreset* GetPreset(int index) const;
  // ReadStateChunk on the slot's chunk from position 0, then OnStateRestored; false when the index is out
  // of range or the chunk is rejected. UI thread.
  [[nodiscard]] bool RestorePreset(int index);

  // ---- Editor
  // -------------------------------------------------------------------------------------------------

  // Editor size in logical pixels; starts as the configuration's. Constructing or UI thread.
  void SetEditorSize(int width, int height);
  [[nodiscard]] int GetEditorWidth() const { return mEditorWidth; }
  [[nodiscard]] int GetEditorHeight() const { return mEditorHeight; }
  // Stores the editor's factories. Constructing thread.
  void SetEditorFunctions(MakeGraphicsFunc makeGraphics, LayoutFunc layout);
  // Runs the make-graphics function; null when none is stored. The caller owns the result. UI thread.
  [[nodiscard]] igraphics::IGraphics* MakeEditorGraphics();
  // Runs the layout function on graphics; false when none is stored. UI thread.
  bool LayoutEditor(igraphics::IGraphics& graphics);
  // The editor window exists and its layout is built: remembers the graphics and its view, then runs
  // OnEditorOpened. UI thread.
  void AttachEditor(igraphics::IGraphics& graphics, IEditorView& view);
  // The editor closes: runs OnEditorClosed, then forgets graphics and view (the caller deletes them
  // afterwards). Nothing when no editor is attached. UI thread.
  void DetachEditor();
  // The open editor's graphics and view, or null. UI thread.
  [[nodiscard]] igraphics::IGraphics* GetUI() const { return mEditorGraphics; }
  [[nodiscard]] IEditorView* GetEditorView() const { return mEditorView; }

private:
  InstanceInfo mInstanceInfo;
  Config mConfig;
  std::unique_ptr<IParam[]> mParams;
  std::unique_ptr<HostEchoFilter[]> mEchoFilters;
  std::vector<bool> mFiltersEchoes;
  std::vector<IPreset> mPresets;
  IHost* mHost = nullptr;
  double mSampleRate = 44100.0;
  int mBlockSize = 512;
  std::atomic<double> mTempo{0.0};
  std::atomic<int> mConnectedInputs{2};
  std::atomic<int> mLatency{0};
  int mTailSize = 0;
  std::atomic<bool> mBypass{false};
  int mEditorWidth = 0;
  int mEditorHeight = 0;
  MakeGraphicsFunc mMakeGraphicsFunc;
  LayoutFunc mLayoutFunc;
  igraphics::IGraphics* mEditorGraphics = nullptr;
  IEditorView* mEditorView = nullptr;
};

} // namespace iplug
