#pragma once

// The standalone program's MIDI input on a JACK server: a client of its own with one MIDI input port,
// optionally connected to a source port. It hears when the server shuts the client down (the server
// stopped, or dropped the client) and from then on calls nothing of the client, not even its close: libjack
// crashes when a port of a client whose server is gone is unregistered, as RtMidi's JACK input does
// when it closes, and its close of such a client may wait for good (EndJackClient in jack_client.h).

#include <memory>
#include <string>
#include <vector>

#include "framework/app/jack_client.h"

struct _jack_client;
struct _jack_port;

namespace iplug {

class JackMidiInput {
public:
  // Called on JACK's process thread with each MIDI event's bytes; must be real-time safe.
  using Receive = void (*)(const unsigned char* bytes, std::size_t size, void* user);
  // Called once on a thread of libjack, after ServerLost turned true; must be async-signal safe.
  using Lost = JackServerLoss::Lost;

  // Opens the client and its input port and starts it; null when the server cannot be reached or the
  // port cannot be made. UI thread.
  [[nodiscard]] static JackClientOwner<JackMidiInput>
  Open(const std::string& clientName, const std::string& portName, Receive receive, Lost lost, void* user);
  JackMidiInput(const JackMidiInput&) = delete;
  JackMidiInput& operator=(const JackMidiInput&) = delete;

  // The MIDI output ports of the server that could feed this input. UI thread.
  [[nodiscard]] std::vector<std::string> Sources() const;
  // Connects the source port to our input; false when that fails. UI thread.
  [[nodiscard]] bool ConnectFrom(const std::string& source);

  // True once the server has shut this client down. Any thread.
  [[nodiscard]] bool ServerLost() const { return mLoss.Happened(); }
  // What the server said when it shut the client down; empty before. Any thread.
  [[nodiscard]] std::string LossReason() const { return mLoss.Reason(); }

private:
  friend struct EndJackClient;
  JackMidiInput(Receive receive, Lost lost, void* user) : mReceive(receive), mUser(user), mLoss(lost, user) {}
  static int Process(unsigned int frames, void* self);
  // Closes the client (its port goes with it); only through EndJackClient.
  ~JackMidiInput();

  _jack_client* mClient = nullptr;
  _jack_port* mPort = nullptr;
  Receive mReceive;
  void* mUser;
  JackServerLoss mLoss;
};

} // namespace iplug
