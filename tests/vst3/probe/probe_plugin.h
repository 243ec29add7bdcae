// A small plug-in on the framework core that lets the wrapper tests see what reaches a plug-in: a one-pole
// low-pass at CUTOFF with a gain of MODE + 1, a reported latency of LATENCY samples, and a record of
// every MIDI message with the frame it applies at. Like a real plug-in, it applies a queued message in the
// block that follows, at its offset or, when the offset lies beyond that block, at the block's last frame.
#pragma once

#include <vector>

#include "framework/core/iplugbase.h"

namespace probe {

enum ProbeParam { kCutoff = 0, kMode, kHold, kLatency, kProbeParamCount };

struct ReceivedMidi {
  iplug::IMidiMsg message;
  long long frame; // frames rendered before the block it applied in, plus its offset clamped into it
};

class ProbePlugin final : public iplug::Plugin {
public:
  ProbePlugin();

  void PrepareProcessing() override;
  void ProcessAudioBlock(double** inputs, double** outputs, int frames) override;
  void QueueMidiMessage(const iplug::IMidiMsg& message) override;
  [[nodiscard]] bool WriteStateChunk(iplug::IByteChunk& chunk) override;
  [[nodiscard]] int ReadStateChunk(const iplug::IByteChunk& chunk, int startPos) override;
  // A LATENCY change asks for the idle tick that reports it.
  void OnParamValueChange(int paramIdx) override;
  void OnIdleTick() override;

  std::vector<ReceivedMidi> midi;
  std::vector<int> blockSizes;
  int prepareCount = 0;
  int restoreCount = 0;

private:
  std::vector<iplug::IMidiMsg> pendingMidi;
  double state[2]{};
  long long framesRendered = 0;
};

} // namespace probe
