/*
 * Processing, MIDI recording, state and latency reporting for the probe plug-in on the framework's
 * Plugin base. The constructor declares the four parameters and reserves the record vectors, and
 * PrepareProcessing resets the filter, the frame count and the latency before a run.
 * QueueMidiMessage only stores a message; the next ProcessAudioBlock gives it an absolute frame
 * and moves it into midi before filtering. The state chunk is a magic word followed by one double
 * per parameter, and reading checks every value before any parameter changes. A LATENCY change
 * requests an idle tick, and that tick reports the new latency.
 */
#include "probe_plugin.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace probe {

namespace {

// Leads every state chunk; ReadStateChunk rejects a chunk that starts with anything else.
constexpr std::uint32_t kProbeMagic = 0x50524F42;

iplug::Config ProbeConfig() {
  iplug::Config config;
  config.nParams = kProbeParamCount;
  config.channelIOStr = "1-2 2-2";
  config.pluginName = "Probe";
  config.productName = "Probe";
  config.mfrName = "Tarragon tests";
  config.vendorVersion = iplug::MakeVersion(1, 0, 0);
  config.plugDoesMidiIn = true;
  return config;
}

} // namespace

ProbePlugin::ProbePlugin() : Plugin(iplug::InstanceInfo{}, ProbeConfig()) {
  GetParam(kCutoff)->InitContinuous("CUTOFF", 1000.0, 20.0, 20000.0, 0.01, "Hz", iplug::IParam::ShapeExp());
  GetParam(kMode)->InitList("MODE", 0, {"A", "B", "C"});
  GetParam(kHold)->InitSwitch("HOLD", false);
  GetParam(kLatency)->InitContinuous("LATENCY", 0.0, 0.0, 64.0, 1.0, "smp");
  SetTailSize(iplug::kInfiniteTail);
  // Reserving lets the first 4096 pushes into each record happen without reallocating.
  midi.reserve(4096);
  pendingMidi.reserve(4096);
  blockSizes.reserve(4096);
}

void ProbePlugin::PrepareProcessing() {
  ++prepareCount;
  state[0] = state[1] = 0.0;
  framesRendered = 0;
  // LATENCY is truncated to whole samples, so 12.0 reports 12.
  SetLatency(static_cast<int>(GetParam(kLatency)->Value()));
}

void ProbePlugin::ProcessAudioBlock(double** inputs, double** outputs, int frames) {
  blockSizes.push_back(frames);
  // Messages queued since the last block apply in this one, at the frames already rendered plus
  // the offset clamped to [0, frames - 1]: after 1024 frames, a 256-frame block and offset 300
  // give 1024 + 255 = 1279. For an empty block std::max makes the upper bound 0, which keeps the
  // clamp's bounds in order.
  for (const iplug::IMidiMsg& message : pendingMidi) {
    midi.push_back(
        ReceivedMidi{message, framesRendered + std::clamp(message.offset, 0, std::max(frames - 1, 0))});
  }
  pendingMidi.clear();
  // One-pole coefficient a = 1 - exp(-2π·fc/fs): at 1000 Hz and 48000 Hz, 2π·1000/48000 ≈ 0.1309,
  // so a ≈ 1 - 0.8773 = 0.1227.
  const double a = 1.0 - std::exp(-2.0 * std::numbers::pi * GetParam(kCutoff)->Value() / GetSampleRate());
  // MODE holds its list index 0 to 2, so the gain is 1, 2 or 3.
  const double gain = 1.0 + GetParam(kMode)->Value();
  // With fewer than two connected inputs, both output channels filter input 0, each through its
  // own state.
  const bool mono = NConnectedInputChannels() < 2;
  for (int c = 0; c < 2; ++c) {
    const double* in = inputs[mono ? 0 : c];
    double s = state[c];
    for (int i = 0; i < frames; ++i) {
      s += a * (in[i] - s);
      outputs[c][i] = gain * s;
    }
    // State carries over between blocks, so a signal cut into blocks filters the same as one long
    // block.
    state[c] = s;
  }
  framesRendered += frames;
}

void ProbePlugin::QueueMidiMessage(const iplug::IMidiMsg& message) {
  pendingMidi.push_back(message);
}

bool ProbePlugin::WriteStateChunk(iplug::IByteChunk& chunk) {
  chunk.PutU32(kProbeMagic);
  // Parameters are written in index order, the order ReadStateChunk reads them back.
  for (int i = 0; i < kProbeParamCount; ++i) {
    chunk.PutDouble(GetParam(i)->Value());
  }
  return true;
}

int ProbePlugin::ReadStateChunk(const iplug::IByteChunk& chunk, int startPos) {
  std::uint32_t magic = 0;
  int pos = chunk.GetU32(magic, startPos);
  if (pos < 0 || magic != kProbeMagic) {
    return -1;
  }
  // Every value is read into this local array first, so a short chunk or a non-finite value leaves
  // all parameters as they were.
  double values[kProbeParamCount];
  for (double& v : values) {
    pos = chunk.GetDouble(v, pos);
    if (pos < 0 || !std::isfinite(v)) {
      return -1;
    }
  }
  // Values are applied only after all of them have been read and checked.
  for (int i = 0; i < kProbeParamCount; ++i) {
    GetParam(i)->Set(values[i]);
    OnParamChange(i, iplug::EParamSource::Preset);
  }
  ++restoreCount;
  // The position after the last double, for a caller that reads on from there.
  return pos;
}

void ProbePlugin::OnParamValueChange(int paramIdx) {
  if (paramIdx == kLatency) {
    // The latency is not set here; OnIdleTick sets it later.
    RequestIdleTick();
  }
}

void ProbePlugin::OnIdleTick() {
  const int samples = static_cast<int>(GetParam(kLatency)->Value());
  // SetLatency is called only when the whole-sample value differs from the current latency, so
  // repeated ticks with one value change nothing.
  if (samples != GetLatency()) {
    SetLatency(samples);
  }
}

} // namespace probe
