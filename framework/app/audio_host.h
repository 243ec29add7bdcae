#pragma once

// The standalone program's devices: one duplex audio stream whose callback runs the plug-in through
// IPlugAPP, and one MIDI input port whose messages reach the plug-in at the next block. RtAudio lists the
// devices of every driver type and runs the PulseAudio and ALSA streams. On JACK the audio and the MIDI
// input are clients of our own that hear the server shut them down (RtAudio's stream and RtMidi's input
// are not safe then); after that nothing calls into the dead clients but their close, and the next Start
// opens everything afresh. Opening follows the settings and falls back (another device, channel pair,
// rate or driver type) when what they name is not there. The ALSA sequencer's MIDI input goes through
// RtMidi.

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/device_choice.h"
#include "framework/app/jack_audio_stream.h"
#include "framework/app/settings.h"

class RtAudio;
class RtMidiIn;

namespace iplug {

class IPlugAPP;
class JackMidiInput;

// What is open right now.
struct ActiveDevices {
  bool audioRunning = false;
  std::string driverType;
  std::string inputDevice; // empty: no input
  std::string outputDevice;
  int inputChannels = 0;
  int sampleRate = 0;
  int bufferSize = 0;
  std::string midiInput; // the port connected to, or our own port's name
};

class AudioHost {
public:
  static constexpr const char* kMidiPortName = "midi_in";

  // The program's name is the JACK client name of the audio stream (the MIDI input is a client of this
  // name plus "-midi") and starts the messages on standard error.
  AudioHost(IPlugAPP& app, std::string programName);
  ~AudioHost();
  AudioHost(const AudioHost&) = delete;
  AudioHost& operator=(const AudioHost&) = delete;

  // Driver types of kDriverTypeNames compiled into RtAudio. Any thread.
  [[nodiscard]] static std::vector<std::string> AvailableDriverTypes();
  // The devices a driver type offers now (empty when it cannot be reached). UI thread.
  [[nodiscard]] static std::vector<AudioDeviceInfo> ListDevices(const std::string& driverType);
  // MIDI ports on the MIDI system that goes with the driver type, listed by a client named after the
  // program. UI thread.
  [[nodiscard]] static std::vector<std::string> ListMidiInputs(const std::string& driverType,
                                                               const std::string& programName);
  [[nodiscard]] static std::vector<std::string> ListMidiOutputs(const std::string& driverType,
                                                                const std::string& programName);
  // The rate and buffer size the driver type's server imposes (JACK's, asked by a client named after the
  // program); none for a driver type that takes them from the settings, or when its server is not
  // running. UI thread.
  [[nodiscard]] static std::optional<ServerFormat> ServerFormatOf(const std::string& driverType,
                                                                  const std::string& programName);

  // Stops what runs, then opens audio and MIDI after the settings (with fallbacks), prepares the plug-in
  // with the stream's rate and block size and starts the stream; false when no audio output could be
  // opened (the plug-in is still prepared, with the saved rate and size). UI thread.
  [[nodiscard]] bool Start(const AppSettings& settings);
  // Stops and closes the stream and the MIDI port. UI thread, or the worker that tears the host down.
  void Stop();
  // When the audio server has gone away since the last call while audio ran: stops what ran on it and
  // says why; nothing otherwise. The server's shutting down of our JACK clients wakes the program's loop
  // for this check (IPlugAPP::IdleWake). UI thread (an idle turn).
  [[nodiscard]] std::optional<std::string> TakeServerLoss();

  [[nodiscard]] const ActiveDevices& Active() const { return mActive; }

private:
  static int AudioCallback(void* output, void* input, unsigned int frames, double streamTime,
                           unsigned int status, void* user);
  static void MidiCallback(double timeStamp, std::vector<unsigned char>* message, void* user);
  static void JackAudioRender(double** inputs, double** outputs, int frames, int inputChannels, void* user);
  static void JackMidiReceived(const unsigned char* bytes, std::size_t size, void* user);
  static void JackServerLost(void* user);
  [[nodiscard]] bool OpenJackMidi(const MidiSettings& settings);
  [[nodiscard]] bool OpenAudio(const std::string& driverType, const AudioSettings& settings);
  [[nodiscard]] bool OpenJackAudio(const std::vector<AudioDeviceInfo>& devices, const AudioChoice& choice,
                                   int inputChannels);
  void OpenMidi(const std::string& driverType, const MidiSettings& settings);

  IPlugAPP& mApp;
  std::string mProgramName;
  std::unique_ptr<RtAudio> mAudio; // PulseAudio and ALSA
  JackClientOwner<JackAudioStream> mJackAudio;
  JackAudioStream::Connections mJackConnections;
  std::unique_ptr<RtMidiIn> mMidiIn;
  JackClientOwner<JackMidiInput> mJackMidi;
  std::atomic<int> mMidiChannel{0};
  int mInputChannels = 0;
  ActiveDevices mActive;
};

} // namespace iplug
