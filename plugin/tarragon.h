#pragma once

// Tarragon, the plug-in: one object per plug-in instance. It declares its 42 parameters and 23 factory
// presets to the framework, owns the filter engine and drives it from the framework's hooks (audio path),
// keeps its state in the StateChunk, and counts the editor's gestures. Module registration belongs to the
// deliverables (products/), which construct it.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/engine.h"
#include "framework/core/gesture_log.h"
#include "framework/core/iplugbase.h"
#include "plugin/midi_queue.h"
#include "plugin/pending_events.h"
#include "product_info.h"

namespace mwui {
class Driver;
} // namespace mwui

class Tarragon;

// What the editor and the automation driver supply to every instance. The plug-in library cannot depend on
// them (they depend on it), so the deliverable registers these once, before it creates any instance.
struct TarragonEditorHooks {
  // Creates the editor's graphics object of width x height logical pixels (caller owns it).
  std::function<iplug::igraphics::IGraphics*(Tarragon&, int width, int height)> makeGraphics;
  // Builds the editor layout into the graphics object.
  std::function<void(iplug::igraphics::IGraphics&, Tarragon&)> buildLayout;
  // Brings the editor up to a parameter's new value beyond the controls bound to it (the flavor view:
  // groups shown and hidden, theme and art; other controls that show the value).
  std::function<void(iplug::igraphics::IGraphics&, Tarragon&, int paramIdx)> updateForParam;
  // Starts the UI automation driver when a script asks for one; null otherwise. Its ownership passes to
  // the plug-in (the creator's deleter is kept with it).
  std::function<std::shared_ptr<mwui::Driver>(Tarragon&)> startDriver;
};

// What chooses the editor's flavor view, as the view reads it: the flavor (clamped), the modulation source,
// each dual mode while its flavor is chosen, and the face shown.
struct FlavorViewShape {
  int flavor = 0;
  int source = 0;
  bool twinDual = false;
  bool screamDual = false;
  bool back = false;
  bool operator==(const FlavorViewShape&) const = default;
};

// Registers the hooks. Main thread, at module load, before any instance exists.
void SetTarragonEditorHooks(TarragonEditorHooks hooks);

// The registered hooks (empty functions until SetTarragonEditorHooks). Any thread.
[[nodiscard]] const TarragonEditorHooks& EditorHooksForInstance();

class Tarragon final : public iplug::Plugin {
public:
  static constexpr int kExpandedWidth = 869;
  static constexpr int kCompactWidth = product::kPlateWidth;
  static constexpr int kEditorHeight = product::kPlateHeight;

  // Constructing thread (the wrapper creates instances one at a time).
  explicit Tarragon(const iplug::InstanceInfo& info);
  ~Tarragon() override;

  // Framework hooks; each runs on the thread its base declaration names.
  void OnParamValueChange(int paramIdx) override;
  void OnEditorParamChange(int paramIdx, iplug::EParamSource source) override;
  void PrepareProcessing() override;
  void ProcessAudioBlock(double** inputs, double** outputs, int frames) override;
  void QueueMidiMessage(const iplug::IMidiMsg& message) override;
  [[nodiscard]] bool WriteStateChunk(iplug::IByteChunk& chunk) override;
  [[nodiscard]] int ReadStateChunk(const iplug::IByteChunk& chunk, int startPos) override;
  void OnStateRestored() override;
  void OnIdleTick() override;
  void OnEditorOpened() override;
  void OnEditorClosed() override;
  void BeginEditFromEditor(int paramIdx) override;
  void SendValueFromEditor(int paramIdx, double normalized) override;
  void EndEditFromEditor(int paramIdx) override;

  // The COMPACT and EXPAND chips: the editor is resized to the chosen layout and rebuilt at the next idle
  // tick, which this asks for (the chip's own handler is still running). UI thread.
  void RequestResize();

  // The open editor's screen scale; 1 without an editor. UI thread.
  [[nodiscard]] float EditorScreenScale() const;

  // The value cache entry of a parameter (the value the next block sends the engine). Any thread.
  [[nodiscard]] double CachedValue(int paramIdx) const;
  // The latency the idle tick is to report (-1: none yet) and the latency last handed over. Any thread.
  [[nodiscard]] int LatencyTarget() const { return latencyTarget.load(std::memory_order_relaxed); }
  [[nodiscard]] int ReportedLatency() const { return reportedLatency.load(std::memory_order_relaxed); }
  // MIDI messages waiting for a block. Audio thread.
  [[nodiscard]] int PendingMidiMessages() const { return midiQueue.Size(); }
  // Whether a driver is held. UI thread.
  [[nodiscard]] bool HasDriver() const { return driver != nullptr; }

  // State the editor keeps across rebuilds (UI thread unless noted).
  bool backFaceShown = false;
  std::atomic<std::uint64_t> stateSerial{0}; // counted up by every successful state read; any thread
  int lastRecalledPreset = -1;
  bool performOverlayOpen = false;
  bool expandedLayout = true;
  std::function<void()> performResetCallback;
  std::uint64_t serialAtRecall = 0;
  PendingEvents pendingEvents; // any thread to set, audio thread to take
  bool restoring = false;
  iplug::GestureLog gestureLog;
  bool driverStarted = false;
  bool resizePending = false;
  // What the open editor's flavor view was last shaped by (every layout shapes it afresh); none before.
  std::optional<FlavorViewShape> viewShapedBy;

private:
  void DeclareParameters();
  void HandFactoryPresetsToFramework();
  void SendValuesToEngine();
  void ApplyMidiMessage(const iplug::IMidiMsg& message);
  void RenderChunk(double** inputs, double** outputs, int start, int len, bool mono);
  [[nodiscard]] int EditorWidth() const { return expandedLayout ? kExpandedWidth : kCompactWidth; }

  fe::Engine engine;
  MidiQueue midiQueue;
  std::array<std::atomic<double>, fe::kParamCount> valueCache{};
  std::atomic<int> latencyTarget{-1};
  std::atomic<int> reportedLatency{-1};
  std::shared_ptr<mwui::Driver> driver;
  std::vector<float> workLeft;
  std::vector<float> workRight;
};
