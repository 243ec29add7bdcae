// The VST3 wrapper's audio processor: bus arrangements, set-up and the per-block adaptation of the host's
// parameter changes, events, transport and audio (32 or 64 bit) to the plug-in.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "framework/vst3/iplug_vst3.h"
#include "framework/vst3/midi_from_vst3.h"

namespace iplug {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

int ChannelsOf(SpeakerArrangement arrangement) {
  int count = 0;
  for (; arrangement != 0; arrangement &= arrangement - 1) {
    ++count;
  }
  return count;
}

int32 ClampOffset(int32 offset, int32 numSamples) {
  return std::clamp(offset, 0, std::max(numSamples - 1, 0));
}

// The offset inside the piece [start, start + length) of a block of blockFrames for a host offset that falls
// in it; the last piece also takes the offsets beyond the block, at the block's last frame.
std::optional<int32> OffsetInPiece(int32 hostOffset, int32 start, int32 length, int32 blockFrames) {
  const int32 offset = ClampOffset(hostOffset, blockFrames);
  const bool lastPiece = start + length >= blockFrames;
  if (offset < start || (offset >= start + length && !lastPiece)) {
    return std::nullopt;
  }
  return offset - start;
}

} // namespace

bool IPlugVST3::AcceptsChannels(int inputs, int outputs) const {
  return std::any_of(channelIO.begin(), channelIO.end(), [&](const std::pair<int, int>& io) {
    return io.first == inputs && io.second == outputs;
  });
}

tresult IPlugVST3::setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                      int32 numOuts) noexcept {
  if (inputs == nullptr || outputs == nullptr || numIns != 1 || numOuts != 1) {
    return kResultFalse;
  }
  const bool knownInput = inputs[0] == SpeakerArr::kMono || inputs[0] == SpeakerArr::kStereo;
  const bool knownOutput = outputs[0] == SpeakerArr::kStereo;
  const int in = ChannelsOf(inputs[0]);
  if (!knownInput || !knownOutput || !AcceptsChannels(in, 2)) {
    return kResultFalse;
  }
  inputChannels = in;
  return kResultTrue;
}

tresult IPlugVST3::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) noexcept {
  if (index != 0 || (dir != kInput && dir != kOutput)) {
    return kInvalidArgument;
  }
  arr = dir == kInput && inputChannels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
  return kResultOk;
}

tresult IPlugVST3::canProcessSampleSize(int32 symbolicSampleSize) noexcept {
  return symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64 ? kResultTrue : kResultFalse;
}

uint32 IPlugVST3::getLatencySamples() noexcept {
  const int latency = plug->GetLatency();
  latencyKnownByHost.store(latency);
  return static_cast<uint32>(std::max(latency, 0));
}

uint32 IPlugVST3::getTailSamples() noexcept {
  const int tail = plug->GetTailSize();
  return tail == iplug::kInfiniteTail ? Vst::kInfiniteTail : static_cast<uint32>(std::max(tail, 0));
}

tresult IPlugVST3::setupProcessing(ProcessSetup& setup) noexcept {
  if (setup.maxSamplesPerBlock <= 0 || !std::isfinite(setup.sampleRate) || setup.sampleRate <= 0.0 ||
      (setup.symbolicSampleSize != kSample32 && setup.symbolicSampleSize != kSample64)) {
    return kResultFalse;
  }
  processSetup = setup;
  processSetup.maxSamplesPerBlock = std::min(setup.maxSamplesPerBlock, kMaxPieceFrames);
  try {
    capacity = processSetup.maxSamplesPerBlock;
    for (int c = 0; c < 2; ++c) {
      inputWork[c].assign(static_cast<std::size_t>(capacity), 0.0);
      outputWork[c].assign(static_cast<std::size_t>(capacity), 0.0);
    }
    bypassDelay.Prepare(kMaxBypassLatency);
  } catch (const std::bad_alloc&) {
    capacity = 0;
    return kOutOfMemory;
  }
  Prepare();
  return kResultOk;
}

tresult IPlugVST3::setProcessing(TBool) noexcept {
  // May come on the audio thread: the preparation belongs to setActive.
  return kResultOk;
}

void IPlugVST3::ApplyParameterChanges(IParameterChanges* changes, const Piece& piece) {
  if (changes == nullptr) {
    return;
  }
  const int32 count = changes->getParameterCount();
  for (int32 i = 0; i < count; ++i) {
    IParamValueQueue* queue = changes->getParameterData(i);
    if (queue == nullptr) {
      continue;
    }
    const ParamID id = queue->getParameterId();
    const ParamKind kind = KindOf(id);
    if (kind != ParamKind::Plugin && kind != ParamKind::Bypass) {
      continue; // controllers are queued as MIDI, every point of them
    }
    // The last point that falls in this piece only: the plug-in reads its values once per call, and a
    // momentary control's 0-1-0 inside one piece must not strike twice. A later piece gets its own last
    // point, as if the host had split the block itself. A value that is no number is passed over, so that
    // the valid point before it in the piece still counts.
    std::optional<int32> offset;
    ParamValue value = 0.0;
    const int32 points = queue->getPointCount();
    for (int32 p = points - 1; p >= 0 && !offset; --p) {
      int32 hostOffset = 0;
      ParamValue pointValue = 0.0;
      if (queue->getPoint(p, hostOffset, pointValue) != kResultOk || !std::isfinite(pointValue)) {
        continue;
      }
      offset = OffsetInPiece(hostOffset, piece.start, piece.length, piece.blockFrames);
      value = pointValue;
    }
    if (!offset) {
      continue;
    }
    if (kind == ParamKind::Plugin) {
      plug->SetParameterFromHostProcessor(static_cast<int>(id), value, *offset);
    } else {
      plug->SetBypassed(value >= 0.5);
    }
  }
}

void IPlugVST3::DeliverChangesForPiece(const ProcessData& data, const Piece& piece) {
  ApplyParameterChanges(data.inputParameterChanges, piece);
  QueueControllerMessages(data.inputParameterChanges, piece);
  QueueEvents(data.inputEvents, piece);
}

void IPlugVST3::QueueControllerMessages(IParameterChanges* changes, const Piece& piece) {
  if (changes == nullptr) {
    return;
  }
  const int32 count = changes->getParameterCount();
  for (int32 i = 0; i < count; ++i) {
    IParamValueQueue* queue = changes->getParameterData(i);
    if (queue == nullptr || KindOf(queue->getParameterId()) != ParamKind::MidiController) {
      continue;
    }
    const auto controller = static_cast<int32>(queue->getParameterId() - MidiControllerId(0));
    const int32 points = queue->getPointCount();
    for (int32 p = 0; p < points; ++p) {
      int32 hostOffset = 0;
      ParamValue value = 0.0;
      if (queue->getPoint(p, hostOffset, value) != kResultOk || !std::isfinite(value)) {
        continue;
      }
      const std::optional<int32> offset =
          OffsetInPiece(hostOffset, piece.start, piece.length, piece.blockFrames);
      if (!offset) {
        continue;
      }
      midiControllerValues[static_cast<std::size_t>(controller)].store(std::clamp(value, 0.0, 1.0));
      if (const auto bytes = vst3::MidiFromController(controller, value)) {
        plug->QueueMidiMessage(IMidiMsg{*offset, bytes->status, bytes->data1, bytes->data2});
      }
    }
  }
}

void IPlugVST3::QueueEvents(IEventList* events, const Piece& piece) {
  if (events == nullptr || !plug->GetConfig().plugDoesMidiIn) {
    return;
  }
  const int32 count = events->getEventCount();
  for (int32 i = 0; i < count; ++i) {
    Event e{};
    if (events->getEvent(i, e) != kResultOk || e.busIndex != 0) {
      continue;
    }
    const std::optional<int32> offset =
        OffsetInPiece(e.sampleOffset, piece.start, piece.length, piece.blockFrames);
    if (!offset) {
      continue;
    }
    if (const auto bytes = vst3::MidiFromEvent(e)) {
      plug->QueueMidiMessage(IMidiMsg{*offset, bytes->status, bytes->data1, bytes->data2});
    }
  }
}

tresult IPlugVST3::process(ProcessData& data) noexcept {
  const ProcessContext* context = data.processContext;
  const bool tempoValid = context != nullptr && (context->state & ProcessContext::kTempoValid) != 0;
  plug->SetTransportTempo(tempoValid ? context->tempo : 0.0);
  RenderAudio(data);
  return kResultOk;
}

void IPlugVST3::RenderAudio(ProcessData& data) {
  const int32 numSamples = std::max(data.numSamples, 0);
  const bool doubles = data.symbolicSampleSize == kSample64;
  const AudioBusBuffers* in = data.numInputs > 0 ? data.inputs : nullptr;
  AudioBusBuffers* out = data.numOutputs > 0 ? data.outputs : nullptr;
  const bool hasInputBuffers = in != nullptr && in->channelBuffers32 != nullptr && in->numChannels > 0;
  const int inChannels = inputBusActive && hasInputBuffers ? std::min(in->numChannels, inputChannels) : 0;
  const bool hasOutputBuffers = out != nullptr && out->channelBuffers32 != nullptr && out->numChannels > 0;
  const int outChannels = hasOutputBuffers ? std::min(out->numChannels, 2) : 0;
  if (out != nullptr) {
    out->silenceFlags = 0;
  }
  if (capacity <= 0) {
    // Processing before set-up: nothing to render with; the changes apply and the MIDI waits in the
    // plug-in as one piece.
    DeliverChangesForPiece(data, Piece{0, numSamples, numSamples});
    for (int c = 0; c < outChannels; ++c) {
      if (doubles && out->channelBuffers64[c] != nullptr) {
        std::fill_n(out->channelBuffers64[c], numSamples, 0.0);
      } else if (!doubles && out->channelBuffers32[c] != nullptr) {
        std::fill_n(out->channelBuffers32[c], numSamples, 0.0f);
      }
    }
    return;
  }
  plug->SetConnectedInputChannels(inChannels);
  const int latency = plug->GetLatency();

  int32 start = 0;
  do {
    const int32 len = std::min(numSamples - start, capacity);
    // Inputs are copied first: a host may hand the same buffers as input and output.
    for (int c = 0; c < 2; ++c) {
      double* dst = inputWork[c].data();
      const bool present = c < inChannels && (doubles ? in->channelBuffers64[c] != nullptr
                                                      : in->channelBuffers32[c] != nullptr);
      if (!present) {
        std::fill_n(dst, len, 0.0);
      } else if (doubles) {
        std::copy_n(in->channelBuffers64[c] + start, len, dst);
      } else {
        const float* src = in->channelBuffers32[c] + start;
        for (int32 i = 0; i < len; ++i) {
          dst[i] = static_cast<double>(src[i]);
        }
      }
    }
    // The host's offsets count from the block's start; each piece gets the parameter changes and the MIDI
    // that fall in it, so a long block renders like the host's own split of it.
    DeliverChangesForPiece(data, Piece{start, len, numSamples});
    const bool bypassed = plug->GetBypassed();
    double* inputs[2] = {inputWork[0].data(), inputWork[1].data()};
    double* work[2] = {outputWork[0].data(), outputWork[1].data()};
    double* hostOut[2] = {nullptr, nullptr};
    for (int c = 0; c < outChannels && doubles; ++c) {
      hostOut[c] = out->channelBuffers64[c] != nullptr ? out->channelBuffers64[c] + start : nullptr;
    }
    const bool direct = doubles && !bypassed && hostOut[0] != nullptr && hostOut[1] != nullptr;
    plug->ProcessAudioBlock(inputs, direct ? hostOut : work, len);

    // With one input channel the dry path carries it on both sides, like the plug-in's own output.
    double* dry[2] = {inputs[0], inChannels == 1 ? inputs[0] : inputs[1]};
    bypassDelay.Process(dry, bypassed ? work : nullptr, len, latency);
    if (!direct) {
      for (int c = 0; c < outChannels; ++c) {
        if (doubles && hostOut[c] != nullptr) {
          std::copy_n(work[c], len, hostOut[c]);
        } else if (!doubles && out->channelBuffers32[c] != nullptr) {
          float* dst = out->channelBuffers32[c] + start;
          for (int32 i = 0; i < len; ++i) {
            dst[i] = static_cast<float>(work[c][i]);
          }
        }
      }
    }
    start += len;
  } while (start < numSamples);
}

} // namespace iplug
