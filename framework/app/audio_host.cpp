/*
 * Opens and runs the program's audio and MIDI through RtAudio and RtMidi, or through JACK clients
 * of its own when the JACK driver is in use. Start releases whatever was open, tries drivers in
 * DriverTryOrder until one opens, prepares the plug-in with the rate and block size obtained, then
 * opens MIDI and starts the audio. Stop undoes all of it and also runs from the destructor. The
 * static callbacks get the AudioHost as their user pointer and forward blocks and MIDI bytes to
 * IPlugAPP. A lost JACK server only sends the idle wake-up; TakeServerLoss later finds the loss
 * and stops.
 */
#include "framework/app/audio_host.h"

#include <RtAudio.h>
#include <RtMidi.h>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <utility>

#include "framework/app/iplug_app.h"
#include "framework/app/jack_audio_stream.h"
#include "framework/app/jack_midi_input.h"

namespace iplug {

namespace {

// Maps a settings driver name to its RtAudio API; any other name gives RtAudio's dummy API.
RtAudio::Api AudioApiFor(const std::string& driverType) {
  if (driverType == "JACK") {
    return RtAudio::UNIX_JACK;
  }
  if (driverType == "PulseAudio") {
    return RtAudio::LINUX_PULSE;
  }
  if (driverType == "ALSA") {
    return RtAudio::LINUX_ALSA;
  }
  return RtAudio::RTAUDIO_DUMMY;
}

// MIDI goes through JACK when the audio does, else through the ALSA sequencer.
RtMidi::Api MidiApiFor(const std::string& driverType) {
  return driverType == "JACK" ? RtMidi::UNIX_JACK : RtMidi::LINUX_ALSA;
}

// One entry per RtAudio device index, so a position in the result is the device id later written
// into StreamParameters.
std::vector<AudioDeviceInfo> Describe(RtAudio& audio) {
  std::vector<AudioDeviceInfo> devices;
  const unsigned int count = audio.getDeviceCount();
  for (unsigned int i = 0; i < count; ++i) {
    const RtAudio::DeviceInfo info = audio.getDeviceInfo(i);
    AudioDeviceInfo d;
    if (info.probed) {
      d.name = info.name;
      d.inputChannels = static_cast<int>(info.inputChannels);
      d.outputChannels = static_cast<int>(info.outputChannels);
      d.isDefaultInput = info.isDefaultInput;
      d.isDefaultOutput = info.isDefaultOutput;
      for (const unsigned int rate : info.sampleRates) {
        d.sampleRates.push_back(static_cast<int>(rate));
      }
      d.preferredSampleRate = static_cast<int>(info.preferredSampleRate);
    }
    devices.push_back(std::move(d)); // unprobed devices keep their index but offer no channels
  }
  return devices;
}

template <typename Port>
std::vector<std::string> PortNames(Port& port) {
  std::vector<std::string> names;
  const unsigned int count = port.getPortCount();
  for (unsigned int i = 0; i < count; ++i) {
    names.push_back(port.getPortName(i));
  }
  return names;
}

// A throwaway port with a "-list" client name is opened only to read port names; any library
// exception gives an empty list instead of propagating.
template <typename Port>
std::vector<std::string> ListPorts(const std::string& driverType, const std::string& programName) {
  try {
    Port port(MidiApiFor(driverType), programName + "-list");
    return PortNames(port);
  } catch (const std::exception&) {
    return {};
  }
}

} // namespace

AudioHost::AudioHost(IPlugAPP& app, std::string programName)
    : mApp(app), mProgramName(std::move(programName)) {}

AudioHost::~AudioHost() {
  Stop();
}

// Keeps the order of kDriverTypeNames but drops names whose API was not compiled into RtAudio.
std::vector<std::string> AudioHost::AvailableDriverTypes() {
  std::vector<RtAudio::Api> apis;
  RtAudio::getCompiledApi(apis);
  std::vector<std::string> names;
  for (const char* name : kDriverTypeNames) {
    if (std::find(apis.begin(), apis.end(), AudioApiFor(name)) != apis.end()) {
      names.emplace_back(name);
    }
  }
  return names;
}

std::vector<AudioDeviceInfo> AudioHost::ListDevices(const std::string& driverType) {
  // A library exception while probing gives an empty list.
  try {
    RtAudio audio(AudioApiFor(driverType));
    audio.showWarnings(false);
    return Describe(audio);
  } catch (const std::exception&) {
    return {};
  }
}

std::vector<std::string> AudioHost::ListMidiInputs(const std::string& driverType,
                                                   const std::string& programName) {
  return ListPorts<RtMidiIn>(driverType, programName);
}

std::vector<std::string> AudioHost::ListMidiOutputs(const std::string& driverType,
                                                    const std::string& programName) {
  return ListPorts<RtMidiOut>(driverType, programName);
}

std::optional<ServerFormat> AudioHost::ServerFormatOf(const std::string& driverType,
                                                      const std::string& programName) {
  // Only JACK has a server whose format can be read; every other driver gives nullopt.
  if (driverType != "JACK") {
    return std::nullopt;
  }
  return ReadJackServerFormat(programName);
}

bool AudioHost::Start(const AppSettings& settings) {
  // Stop comes first, so calling Start again releases the old stream and ports before new ones
  // open.
  Stop();
  bool opened = false;
  for (const std::string& driverType : DriverTryOrder(settings.audio.driverType, AvailableDriverTypes())) {
    if (OpenAudio(driverType, settings.audio)) {
      opened = true;
      break;
    }
  }
  if (!opened) {
    // Even with no device, the plug-in is prepared at the settings' rate and block size so it can
    // run without audio.
    mApp.Prepare(settings.audio.sampleRate, settings.audio.bufferSize);
    std::fprintf(stderr,
                 "%s: no audio output device could be opened; running without audio. To have audio, start "
                 "JACK or PulseAudio, then press OK in File > Preferences.\n",
                 mProgramName.c_str());
    return false;
  }
  // MIDI opens only once audio has opened, and it follows the driver that actually opened rather
  // than the one in the settings.
  OpenMidi(mActive.driverType, settings.midi);
  // For JACK, starting also connects our ports to the devices recorded in mJackConnections. A
  // failed connection is reported and leaves audioRunning false.
  if (mJackAudio) {
    mActive.audioRunning = mJackAudio->Start(mJackConnections);
    if (!mActive.audioRunning) {
      std::fprintf(stderr, "%s: the audio ports could not be connected to %s.\n", mProgramName.c_str(),
                   mJackConnections.outputDevice.c_str());
    }
    return mActive.audioRunning;
  }
  try {
    mAudio->startStream();
    mActive.audioRunning = true;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: the audio stream did not start: %s\n", mProgramName.c_str(), e.what());
  }
  return mActive.audioRunning;
}

bool AudioHost::OpenAudio(const std::string& driverType, const AudioSettings& settings) {
  try {
    auto audio = std::make_unique<RtAudio>(AudioApiFor(driverType));
    audio->showWarnings(false);
    const std::vector<AudioDeviceInfo> devices = Describe(*audio);
    const AudioChoice choice = ChooseAudio(devices, settings);
    // A negative output index means ChooseAudio found no usable output on this driver, so Start
    // moves on to the next driver.
    if (choice.outputDevice < 0) {
      return false;
    }
    RtAudio::StreamParameters out;
    out.deviceId = static_cast<unsigned int>(choice.outputDevice);
    // Output is always stereo, starting at the chosen first channel.
    out.nChannels = 2;
    out.firstChannel = static_cast<unsigned int>(choice.outputFirstChannel);
    RtAudio::StreamParameters in;
    int inputChannels = 0;
    if (choice.inputDevice >= 0) {
      const int available = devices[static_cast<std::size_t>(choice.inputDevice)].inputChannels;
      // Input takes one or two channels from inputFirstChannel onward: a device with 4 inputs
      // gives 2 channels from channel 0 and 1 channel from channel 3.
      inputChannels = std::clamp(available - choice.inputFirstChannel, 1, 2);
      in.deviceId = static_cast<unsigned int>(choice.inputDevice);
      in.nChannels = static_cast<unsigned int>(inputChannels);
      in.firstChannel = static_cast<unsigned int>(choice.inputFirstChannel);
    }
    // JACK opens a client of our own instead of an RtAudio stream. The RtAudio instance here only
    // described the devices and is freed on return.
    if (driverType == "JACK") {
      return OpenJackAudio(devices, choice, inputChannels);
    }
    RtAudio::StreamOptions options;
    // With non-interleaved buffers each channel arrives as its own contiguous run of frames, which
    // AudioCallback splits into per-channel pointers.
    options.flags = RTAUDIO_NONINTERLEAVED;
    options.streamName = mProgramName;
    unsigned int frames = static_cast<unsigned int>(choice.bufferSize);
    // frames is reset before each attempt because openStream writes back the block size it settled
    // on, and the retry must ask for the settings' size again.
    const auto open = [&](RtAudio::StreamParameters* input) {
      frames = static_cast<unsigned int>(choice.bufferSize);
      audio->openStream(&out, input, RTAUDIO_FLOAT64, static_cast<unsigned int>(choice.sampleRate), &frames,
                        &AudioHost::AudioCallback, this, &options);
    };
    try {
      open(inputChannels > 0 ? &in : nullptr);
    } catch (const std::exception&) {
      // An output-only failure is rethrown; the outer catch then reports this driver as failed.
      if (inputChannels == 0) {
        throw;
      }
      // Some drivers cannot pair these two devices: play without input rather than not at all.
      inputChannels = 0;
      open(nullptr);
    }
    // AudioCallback reads this value to know how many input channels to pass on.
    mInputChannels = inputChannels;
    mActive = {};
    mActive.driverType = driverType;
    mActive.outputDevice = devices[static_cast<std::size_t>(choice.outputDevice)].name;
    mActive.inputDevice =
        inputChannels > 0 ? devices[static_cast<std::size_t>(choice.inputDevice)].name : std::string();
    mActive.inputChannels = inputChannels;
    // The rate is read back from the stream and the block size from frames, so Prepare gets what
    // the device granted, not what was asked for.
    mActive.sampleRate = static_cast<int>(audio->getStreamSampleRate());
    mActive.bufferSize = static_cast<int>(frames);
    // The stream is open but not started: nothing processes while the plug-in is prepared.
    mApp.Prepare(mActive.sampleRate, mActive.bufferSize);
    // Ownership moves to mAudio only after every step has succeeded. An exception before this
    // point frees the half-opened RtAudio.
    mAudio = std::move(audio);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Opens our JACK client and records, by device name, where its ports are to be connected; Start
// does the connecting.
bool AudioHost::OpenJackAudio(const std::vector<AudioDeviceInfo>& devices, const AudioChoice& choice,
                              int inputChannels) {
  JackClientOwner<JackAudioStream> stream = JackAudioStream::Open(
      mProgramName, inputChannels, &AudioHost::JackAudioRender, &AudioHost::JackServerLost, this);
  if (!stream) {
    return false;
  }
  // Cleared so an input device from an earlier session does not carry over into an output-only
  // one.
  mJackConnections = {};
  mJackConnections.outputDevice = devices[static_cast<std::size_t>(choice.outputDevice)].name;
  mJackConnections.outputFirstChannel = choice.outputFirstChannel;
  if (inputChannels > 0) {
    mJackConnections.inputDevice = devices[static_cast<std::size_t>(choice.inputDevice)].name;
    mJackConnections.inputFirstChannel = choice.inputFirstChannel;
  }
  mInputChannels = inputChannels;
  mActive = {};
  mActive.driverType = "JACK";
  mActive.outputDevice = mJackConnections.outputDevice;
  mActive.inputDevice = mJackConnections.inputDevice;
  mActive.inputChannels = inputChannels;
  // The server's rate and block size hold whatever the settings asked for.
  mActive.sampleRate = stream->SampleRate();
  mActive.bufferSize = stream->BufferSize();
  mApp.Prepare(mActive.sampleRate, mActive.bufferSize);
  mJackAudio = std::move(stream);
  return true;
}

void AudioHost::OpenMidi(const std::string& driverType, const MidiSettings& settings) {
  mMidiChannel.store(settings.inputChannel);
  // The API that matches the audio driver comes first, then JACK, then ALSA, so one API may be
  // tried twice: ALSA audio tries ALSA, JACK, ALSA.
  for (const RtMidi::Api api : {MidiApiFor(driverType), RtMidi::UNIX_JACK, RtMidi::LINUX_ALSA}) {
    // JACK MIDI goes through a client of our own rather than an RtMidiIn; if it fails, the next
    // API is tried.
    if (api == RtMidi::UNIX_JACK) {
      if (OpenJackMidi(settings)) {
        return;
      }
      continue;
    }
    try {
      auto port = std::make_unique<RtMidiIn>(api, mProgramName + "-midi");
      // Drops sysex, timing and active-sensing messages.
      port->ignoreTypes(true, true, true);
      port->setCallback(&AudioHost::MidiCallback, this);
      // Names are listed on the same RtMidiIn that then opens one of them, so the index matches
      // that port's numbering.
      const int index = ChooseMidiPort(PortNames(*port), settings.inputDevice);
      if (index >= 0) {
        port->openPort(static_cast<unsigned int>(index), kMidiPortName);
        mActive.midiInput = settings.inputDevice;
      } else {
        // No device named (or it is gone): a port of our own that a keyboard or sequencer connects to.
        port->openVirtualPort(kMidiPortName);
        mActive.midiInput = kMidiPortName;
      }
      mMidiIn = std::move(port);
      return;
    } catch (const std::exception&) {
      continue;
    }
  }
  std::fprintf(stderr, "%s: no MIDI input could be opened.\n", mProgramName.c_str());
}

bool AudioHost::OpenJackMidi(const MidiSettings& settings) {
  JackClientOwner<JackMidiInput> input = JackMidiInput::Open(
      mProgramName + "-midi", kMidiPortName, &AudioHost::JackMidiReceived, &AudioHost::JackServerLost, this);
  if (!input) {
    return false;
  }
  const std::vector<std::string> sources = input->Sources();
  const int index = ChooseMidiPort(sources, settings.inputDevice);
  // Without a source named (or found, or connectable) our port waits for a keyboard or sequencer.
  const bool connected = index >= 0 && input->ConnectFrom(sources[static_cast<std::size_t>(index)]);
  mActive.midiInput = connected ? settings.inputDevice : std::string(kMidiPortName);
  mJackMidi = std::move(input);
  return true;
}

void AudioHost::Stop() {
  // The callback is cancelled before the port closes so MidiCallback stops being called before the
  // port goes away.
  if (mMidiIn) {
    try {
      mMidiIn->cancelCallback();
      mMidiIn->closePort();
    } catch (const std::exception&) {
    }
    mMidiIn.reset();
  }
  mJackMidi.reset();
  mJackAudio.reset();
  if (mAudio) {
    try {
      // Each step is checked first because it may already be done, for example a stream that
      // opened but failed to start. Library exceptions are swallowed so teardown always reaches
      // the reset.
      if (mAudio->isStreamRunning()) {
        mAudio->stopStream();
      }
      if (mAudio->isStreamOpen()) {
        mAudio->closeStream();
      }
    } catch (const std::exception&) {
    }
    mAudio.reset();
  }
  // Cleared every time, so TakeServerLoss reports nothing until a new Start succeeds.
  mActive.audioRunning = false;
}

std::optional<std::string> AudioHost::TakeServerLoss() {
  // Only a running session can report a lost server.
  if (!mActive.audioRunning) {
    return std::nullopt;
  }
  const bool audioLost = mJackAudio && mJackAudio->ServerLost();
  const bool midiLost = mJackMidi && mJackMidi->ServerLost();
  if (!audioLost && !midiLost) {
    return std::nullopt;
  }
  // The audio client's reason wins when both were lost. The reason is copied out before Stop
  // destroys the clients that hold it.
  std::string reason = audioLost ? mJackAudio->LossReason() : mJackMidi->LossReason();
  Stop();
  return reason.empty() ? std::string("the audio server stopped") : reason;
}

int AudioHost::AudioCallback(void* output, void* input, unsigned int frames, double, unsigned int,
                             void* user) {
  auto* self = static_cast<AudioHost*>(user);
  const auto n = static_cast<std::size_t>(frames);
  auto* out = static_cast<double*>(output);
  // With non-interleaved buffers the right channel starts n frames after the left: with 256
  // frames, outputs[1] is out + 256.
  double* outputs[2] = {out, out + n};
  auto* in = static_cast<double*>(input);
  // A null input buffer means there is no input stream, so the plug-in is told zero channels
  // whatever mInputChannels says.
  const int inputChannels = in != nullptr ? self->mInputChannels : 0;
  // Mono input points both entries at the one channel.
  double* inputs[2] = {in, inputChannels > 1 ? in + n : in};
  self->mApp.ProcessBlock(inputs, outputs, static_cast<int>(frames), inputChannels);
  // Returning 0 keeps the RtAudio stream running.
  return 0;
}

void AudioHost::JackAudioRender(double** inputs, double** outputs, int frames, int inputChannels,
                                void* user) {
  static_cast<AudioHost*>(user)->mApp.ProcessBlock(inputs, outputs, frames, inputChannels);
}

void AudioHost::JackMidiReceived(const unsigned char* bytes, std::size_t size, void* user) {
  auto* self = static_cast<AudioHost*>(user);
  // The input channel stored by OpenMidi goes to ReceiveMidi with each message.
  self->mApp.ReceiveMidi(bytes, size, self->mMidiChannel.load(std::memory_order_relaxed));
}

void AudioHost::JackServerLost(void* user) {
  // Only the wake-up is sent from here; Stop runs later, when TakeServerLoss is called.
  static_cast<AudioHost*>(user)->mApp.IdleWake().Send();
}

void AudioHost::MidiCallback(double, std::vector<unsigned char>* message, void* user) {
  // A null message is ignored.
  if (message == nullptr) {
    return;
  }
  auto* self = static_cast<AudioHost*>(user);
  self->mApp.ReceiveMidi(message->data(), message->size(),
                         self->mMidiChannel.load(std::memory_order_relaxed));
}

} // namespace iplug
