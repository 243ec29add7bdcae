#pragma once

// The standalone program's audio on a JACK server: a client of its own with two output ports and up to
// two input ports ("outport N", "inport N", as before), connected to the chosen devices' ports. When the
// server goes away the client only notes it, and nothing of it is called afterwards, not even its close
// (EndJackClient in jack_client.h says why). (RtAudio's JACK stream closes itself from a thread it starts
// inside the server's shutdown callback, and libjack then cancels the thread that is still running that
// callback: the program could abort in the middle of it.)

#include <memory>
#include <string>
#include <vector>

#include "framework/app/jack_client.h"

struct _jack_client;
struct _jack_port;

namespace iplug {

class JackAudioStream {
public:
  // Called on JACK's process thread with non-interleaved blocks of at most BufferSize() frames; inputs
  // are null without input channels, and the second input is the first again with one. Real-time safe.
  using Render = void (*)(double** inputs, double** outputs, int frames, int inputChannels, void* user);
  // Called once on a thread of libjack, after ServerLost turned true; must be async-signal safe.
  using Lost = JackServerLoss::Lost;

  // Which device ports to connect: JACK client names (the devices RtAudio lists) and the first channel
  // used of each. The input ports (as many as Open made) stay unconnected without an input device.
  struct Connections {
    std::string outputDevice;
    int outputFirstChannel = 0;
    std::string inputDevice;
    int inputFirstChannel = 0;
  };

  // Opens the client and registers its ports; null when the server cannot be reached or a port cannot be
  // made. Nothing runs until Start. UI thread.
  [[nodiscard]] static JackClientOwner<JackAudioStream> Open(const std::string& clientName, int inputChannels,
                                                             Render render, Lost lost, void* user);
  JackAudioStream(const JackAudioStream&) = delete;
  JackAudioStream& operator=(const JackAudioStream&) = delete;

  [[nodiscard]] int SampleRate() const { return mSampleRate; }
  [[nodiscard]] int BufferSize() const { return mBufferSize; }

  // Starts processing and connects the ports; false when the outputs cannot be connected. An input that
  // cannot be connected stays unconnected (silence in). UI thread.
  [[nodiscard]] bool Start(const Connections& connections);

  // True once the server has shut this client down. Any thread.
  [[nodiscard]] bool ServerLost() const { return mLoss.Happened(); }
  // What the server said when it shut the client down; empty before. Any thread.
  [[nodiscard]] std::string LossReason() const { return mLoss.Reason(); }

private:
  friend struct EndJackClient;
  JackAudioStream(Render render, Lost lost, void* user) : mRender(render), mUser(user), mLoss(lost, user) {}
  [[nodiscard]] std::vector<std::string> DevicePorts(const std::string& device,
                                                     unsigned long direction) const;
  static int Process(unsigned int frames, void* self);
  // Closes the client (its ports go with it); only through EndJackClient.
  ~JackAudioStream();

  _jack_client* mClient = nullptr;
  std::vector<_jack_port*> mInputs;
  std::vector<_jack_port*> mOutputs;
  std::vector<double> mScratch; // inputs then two outputs, BufferSize() frames each
  int mSampleRate = 0;
  int mBufferSize = 0;
  Render mRender;
  void* mUser;
  JackServerLoss mLoss;
};

} // namespace iplug
