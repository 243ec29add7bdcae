/*
 * Passes MIDI and audio from the device threads to the plug-in. The MIDI input thread filters each
 * message and pushes it into a ring, and the audio thread drains that ring at the start of each
 * block. Prepare must run while no stream calls ProcessBlock.
 */
#include "framework/app/iplug_app.h"

namespace iplug {

IPlugAPP::IPlugAPP(std::unique_ptr<Plugin> plugin) : mPlug(std::move(plugin)) {
  mPlug->SetHost(this);
  mPlug->OnParamReset(EParamSource::Init);
}

IPlugAPP::~IPlugAPP() {
  mPlug->SetHost(nullptr);
}

void IPlugAPP::Prepare(double sampleRate, int blockSize) {
  mPlug->SetSampleRateAndBlockSize(sampleRate, blockSize);
  mPlug->PrepareProcessing();
}

void IPlugAPP::ReceiveMidi(const unsigned char* bytes, std::size_t size, int channel) {
  // Only one to three bytes with a status from 0x80 to 0xEF pass, which are the channel voice
  // messages. System messages and data bytes without a status are dropped.
  if (bytes == nullptr || size == 0 || size > 3 || bytes[0] < 0x80 || bytes[0] >= 0xF0) {
    return;
  }
  // The low nibble holds the channel (0 to 15). A channel outside 1..16 disables the filter.
  if (channel >= 1 && channel <= 16 && (bytes[0] & 0x0F) != channel - 1) {
    return;
  }
  ShortMidi message;
  message.status = bytes[0];
  message.data1 = size > 1 ? bytes[1] : 0;
  message.data2 = size > 2 ? bytes[2] : 0;
  (void)mMidi.Push(message);
}

void IPlugAPP::ProcessBlock(double** inputs, double** outputs, int frames, int inputChannels) {
  ShortMidi message;
  // Every waiting message is given offset 0, so it lands at the start of this block.
  while (mMidi.Pop(message)) {
    mPlug->QueueMidiMessage(IMidiMsg{0, message.status, message.data1, message.data2});
  }
  mPlug->SetTransportTempo(0.0);
  mPlug->SetConnectedInputChannels(inputChannels);
  mPlug->ProcessAudioBlock(inputs, outputs, frames);
}

} // namespace iplug
