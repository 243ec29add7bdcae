/*
 * Renders the audio. PrepareProcessing sizes the float work buffers and pushes the cached
 * parameter values to the engine. ProcessAudioBlock hands over the pending events and the tempo,
 * then renders the block in chunks no longer than those buffers, and RenderChunk splits each chunk
 * at MIDI offsets. OnParamValueChange keeps valueCache and the pending events current, and latency
 * reaches the host only from OnIdleTick.
 */
#include <algorithm>
#include <xmmintrin.h>

#include "plugin/tarragon.h"

namespace {

// MXCSR flush-to-zero (bit 15) and denormals-are-zero (bit 6).
constexpr unsigned kFlushDenormalsBits = (1U << 15) | (1U << 6);
// Work buffers get at least this many frames, so a host block size of 0 or 32 still yields 64.
constexpr int kMinWorkFrames = 64;
constexpr double kDefaultTempoBpm = 120.0;
// PERF STRIKE counts as released below this value.
constexpr double kStrikeReleased = 0.000001;

// These momentary parameters reach the engine only as edges through pendingEvents, never as levels
// through SendValuesToEngine.
bool IsEventParam(int id) {
  return id == fe::kParamPing || id == fe::kParamPerfStrike;
}

// Flush-to-zero and denormals-are-zero while the block renders, and the caller's mode back on every
// return: the host's thread goes on to run other plug-ins and the host's own arithmetic.
class ScopedFlushDenormals {
public:
  ScopedFlushDenormals() : saved(_mm_getcsr()) { _mm_setcsr(saved | kFlushDenormalsBits); }
  ~ScopedFlushDenormals() { _mm_setcsr(saved); }
  ScopedFlushDenormals(const ScopedFlushDenormals&) = delete;
  ScopedFlushDenormals& operator=(const ScopedFlushDenormals&) = delete;

private:
  unsigned saved;
};

} // namespace

void Tarragon::PrepareProcessing() {
  const int frames = std::max(GetBlockSize(), kMinWorkFrames);
  engine.Prepare(GetSampleRate(), frames);
  workLeft.resize(static_cast<std::size_t>(frames), 0.0F);
  workRight.resize(workLeft.size(), 0.0F);
  SendValuesToEngine();
  const int latency = fe::ChainLatency(engine.OversamplingFactor());
  latencyTarget.store(latency, std::memory_order_relaxed);
  // Target and reported start out equal, so OnIdleTick has nothing to report until a flavor or
  // processing change.
  reportedLatency.store(latency, std::memory_order_relaxed);
  SetLatency(latency);
}

void Tarragon::SendValuesToEngine() {
  for (int id = 0; id < fe::kParamCount; ++id) {
    if (!IsEventParam(id)) {
      engine.SetParam(id, valueCache[static_cast<std::size_t>(id)].load(std::memory_order_relaxed));
    }
  }
}

void Tarragon::ProcessAudioBlock(double** inputs, double** outputs, int frames) {
  // Constructed before the first return, so every exit restores the caller's mode.
  const ScopedFlushDenormals flushDenormals;
  if (outputs == nullptr || outputs[0] == nullptr || outputs[1] == nullptr) {
    return;
  }
  frames = std::max(frames, 0);
  const int workFrames = static_cast<int>(workLeft.size());
  if (workFrames <= 0) {
    std::fill_n(outputs[0], frames, 0.0);
    std::fill_n(outputs[1], frames, 0.0);
    return;
  }

  const bool snap = pendingEvents.TakeSnap();
  // The snap runs after the values are sent, so the smoothing jumps to this block's values.
  SendValuesToEngine();
  if (snap) {
    engine.SnapSmoothing();
  }
  if (pendingEvents.TakePing()) {
    engine.Strike(1.0);
  }
  const double tempo = GetTempo();
  engine.SetTempo(tempo > 0.0 ? tempo : kDefaultTempoBpm);
  const double velocity = pendingEvents.TakeStrike();
  if (velocity > 0.0) {
    engine.PerformStrike(velocity);
  }
  // The events were taken above even for an empty block, so none of them waits for the next one.
  if (frames == 0) {
    return;
  }

  // A message timed beyond the block applies at its last frame instead of waiting for a later block.
  midiQueue.ClampOffsets(frames - 1);
  const bool mono = NConnectedInputChannels() < 2;
  // Example: 1000 frames with 512-frame buffers renders 0..511, then 512..999. A message at offset
  // 700 stays queued in the first chunk, Advance(512) makes it 188, and it applies at frame 188 of
  // the second chunk.
  for (int start = 0; start < frames; start += workFrames) {
    RenderChunk(inputs, outputs, start, std::min(frames - start, workFrames), mono);
  }
}

void Tarragon::RenderChunk(double** inputs, double** outputs, int start, int len, bool mono) {
  // No input connected, or a null channel pointer, is silence at the input.
  const int connected = NConnectedInputChannels();
  const double* inLeft = inputs != nullptr && connected > 0 ? inputs[0] : nullptr;
  // Mono means fewer than two connected inputs; the right work buffer is then not filled, and the
  // engine gets null for it.
  const double* inRight = inputs != nullptr && !mono ? inputs[1] : nullptr;
  for (int i = 0; i < len; ++i) {
    workLeft[static_cast<std::size_t>(i)] = inLeft != nullptr ? static_cast<float>(inLeft[start + i]) : 0.0F;
  }
  if (!mono) {
    for (int i = 0; i < len; ++i) {
      workRight[static_cast<std::size_t>(i)] =
          inRight != nullptr ? static_cast<float>(inRight[start + i]) : 0.0F;
    }
  }

  float* right = mono ? nullptr : workRight.data();
  int done = 0;
  // Example: a message at offset 100 in a 512-frame chunk renders frames 0..99, applies the
  // message, and the rest renders from 100. Several messages at one offset apply back to back with
  // no render between them.
  while (!midiQueue.Empty() && midiQueue.Front().offset < len) {
    const int pos = std::max(midiQueue.Front().offset, 0);
    if (pos > done) {
      engine.Process(workLeft.data() + done, right != nullptr ? right + done : nullptr, pos - done, nullptr);
      done = pos;
    }
    ApplyMidiMessage(midiQueue.Front());
    midiQueue.PopFront();
  }
  if (done < len) {
    engine.Process(workLeft.data() + done, right != nullptr ? right + done : nullptr, len - done, nullptr);
  }

  const std::vector<float>& outRight = mono ? workLeft : workRight;
  for (int i = 0; i < len; ++i) {
    outputs[0][start + i] = workLeft[static_cast<std::size_t>(i)];
    outputs[1][start + i] = outRight[static_cast<std::size_t>(i)];
  }
  midiQueue.Advance(len);
}

void Tarragon::ApplyMidiMessage(const iplug::IMidiMsg& message) {
  const int kind = message.Kind();
  // A note-on with velocity 0 counts as a note-off; velocity is scaled by 1/127, so 64 becomes
  // about 0.504.
  if (kind == iplug::kMidiNoteOn && message.data2 > 0) {
    engine.NoteOn(message.data1, message.data2 / 127.0);
  } else if (kind == iplug::kMidiNoteOff || kind == iplug::kMidiNoteOn) {
    engine.NoteOff(message.data1);
  }
}

void Tarragon::QueueMidiMessage(const iplug::IMidiMsg& message) {
  // A full queue drops the message: the documented outcome, nothing to report on the audio thread.
  static_cast<void>(midiQueue.Add(message));
}

void Tarragon::OnParamValueChange(int paramIdx) {
  if (paramIdx < 0 || paramIdx >= fe::kParamCount) {
    return;
  }
  const double value = GetParam(paramIdx)->Value();
  // The exchange returns the previous value for edge detection and stores the new one before the
  // switch, so CachedValue below already sees it.
  const double old =
      valueCache[static_cast<std::size_t>(paramIdx)].exchange(value, std::memory_order_relaxed);
  switch (paramIdx) {
  case fe::kParamPing:
    if (value >= 0.5 && old < 0.5) {
      pendingEvents.RaisePing();
    }
    break;
  case fe::kParamPerfStrike:
    // A strike counts only when the value was released before, so a held or sliding value strikes
    // once.
    if (value > 0.0 && old < kStrikeReleased) {
      pendingEvents.RaiseStrike(value);
    }
    break;
  case fe::kParamFlavor:
  case fe::kParamProcessing: {
    const auto flavor = static_cast<int>(fe::RoundHalfAwayFromZero(CachedValue(fe::kParamFlavor)));
    const int latency = fe::LatencyFor(flavor, CachedValue(fe::kParamProcessing) >= 0.5);
    // Only a real change asks for a tick: a host may send the same value with every block.
    if (latencyTarget.exchange(latency, std::memory_order_relaxed) != latency) {
      RequestIdleTick();
    }
    break;
  }
  default:
    break;
  }
}

void Tarragon::RequestResize() {
  resizePending = true;
  RequestIdleTick();
}

void Tarragon::OnIdleTick() {
  if (resizePending) {
    resizePending = false;
    SetEditorSize(EditorWidth(), kEditorHeight);
    if (iplug::igraphics::IGraphics* graphics = GetUI(); graphics != nullptr && GetEditorView() != nullptr) {
      GetEditorView()->ResizeEditor(EditorWidth(), kEditorHeight);
      LayoutEditor(*graphics);
    }
  }
  const int target = latencyTarget.load(std::memory_order_relaxed);
  // reportedLatency is updated before SetLatency, so the next tick does not report the same value
  // again.
  if (target >= 0 && target != reportedLatency.load(std::memory_order_relaxed)) {
    reportedLatency.store(target, std::memory_order_relaxed);
    SetLatency(target);
  }
}
