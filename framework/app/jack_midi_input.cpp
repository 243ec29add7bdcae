/*
 * Runs a JACK MIDI input client. Open builds the object and opens its client through
 * OpenJackClient, with Process as the callback and the object as its argument. It then registers
 * one MIDI input port and activates the client. Process hands each event's bytes to the receive
 * callback on the process thread. Sources and ConnectFrom list and wire ports from the UI thread,
 * and both skip the client entirely once its loss is noted.
 */
#include "framework/app/jack_midi_input.h"

#include <jack/jack.h>
#include <jack/midiport.h>

namespace iplug {

JackClientOwner<JackMidiInput> JackMidiInput::Open(const std::string& clientName, const std::string& portName,
                                                   Receive receive, Lost lost, void* user) {
  JackClientOwner<JackMidiInput> input(new JackMidiInput(receive, lost, user));
  input->mClient = OpenJackClient(clientName, &Process, input.get(), input->mLoss);
  // Returning null still ends the half-built input through EndJackClient; with mClient null, the
  // destructor has nothing to close.
  if (input->mClient == nullptr) {
    return nullptr;
  }
  input->mPort =
      jack_port_register(input->mClient, portName.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  // On failure the owner's deleter still runs, so the destructor closes the client that is already
  // open.
  if (input->mPort == nullptr || jack_activate(input->mClient) != 0) {
    return nullptr;
  }
  return input;
}

JackMidiInput::~JackMidiInput() {
  // Closing takes the port along.
  if (mClient != nullptr) {
    jack_client_close(mClient);
  }
}

std::vector<std::string> JackMidiInput::Sources() const {
  std::vector<std::string> names;
  // After a loss, no libjack call may touch the client, so the list is left empty.
  if (ServerLost()) {
    return names;
  }
  const char** ports = jack_get_ports(mClient, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput);
  if (ports == nullptr) {
    return names;
  }
  // jack_get_ports returns a null-terminated array that the caller must free with jack_free.
  for (const char** port = ports; *port != nullptr; ++port) {
    names.emplace_back(*port);
  }
  jack_free(ports);
  return names;
}

bool JackMidiInput::ConnectFrom(const std::string& source) {
  return !ServerLost() && jack_connect(mClient, source.c_str(), jack_port_name(mPort)) == 0;
}

int JackMidiInput::Process(unsigned int frames, void* self) {
  auto* input = static_cast<JackMidiInput*>(self);
  void* buffer = jack_port_get_buffer(input->mPort, frames);
  const jack_nframes_t count = jack_midi_get_event_count(buffer);
  for (jack_nframes_t i = 0; i < count; ++i) {
    jack_midi_event_t event;
    // Events that libjack cannot read are skipped, and the cycle goes on with the next one.
    if (jack_midi_event_get(&event, buffer, i) == 0) {
      input->mReceive(event.buffer, event.size, input->mUser);
    }
  }
  return 0;
}

} // namespace iplug
