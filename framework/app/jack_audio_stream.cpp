/*
 * Open creates a JACK client with Process as its callback and a loss watcher. It registers two
 * output ports and zero to two input ports, then reads the server's rate and block size and sizes
 * the scratch buffer from them. Start activates the client and connects our ports to the device's
 * ports, which it finds by client-name prefix. Process copies the float port buffers into double
 * scratch, calls the render function, and writes the result back as floats. It works in pieces no
 * longer than the block size read at Open.
 */
#include "framework/app/jack_audio_stream.h"

#include <algorithm>
#include <cstring>
#include <jack/jack.h>

namespace iplug {

JackClientOwner<JackAudioStream> JackAudioStream::Open(const std::string& clientName, int inputChannels,
                                                       Render render, Lost lost, void* user) {
  JackClientOwner<JackAudioStream> stream(new JackAudioStream(render, lost, user));
  stream->mClient = OpenJackClient(clientName, &Process, stream.get(), stream->mLoss);
  if (stream->mClient == nullptr) {
    return nullptr;
  }
  // Registers ports named label plus index, such as "outport 0" and "outport 1", and stops at the
  // first one that fails.
  const auto registerPorts = [&](std::vector<_jack_port*>& ports, int count, const char* label,
                                 unsigned long flags) {
    for (int i = 0; i < count; ++i) {
      const std::string name = label + std::to_string(i);
      jack_port_t* port =
          jack_port_register(stream->mClient, name.c_str(), JACK_DEFAULT_AUDIO_TYPE, flags, 0);
      if (port == nullptr) {
        return false;
      }
      ports.push_back(port);
    }
    return true;
  };
  if (!registerPorts(stream->mOutputs, 2, "outport ", JackPortIsOutput) ||
      !registerPorts(stream->mInputs, std::clamp(inputChannels, 0, 2), "inport ", JackPortIsInput)) {
    return nullptr;
  }
  stream->mSampleRate = static_cast<int>(jack_get_sample_rate(stream->mClient));
  // A block of at least 1 keeps the piece loop in Process advancing.
  stream->mBufferSize = std::max(1, static_cast<int>(jack_get_buffer_size(stream->mClient)));
  // The layout is inputs first, then two outputs. For example, two inputs at 256 frames take 1024
  // doubles, with the inputs at 0 and 256 and the outputs at 512 and 768.
  stream->mScratch.assign((stream->mInputs.size() + 2) * static_cast<std::size_t>(stream->mBufferSize), 0.0);
  return stream;
}

JackAudioStream::~JackAudioStream() {
  // Closing deactivates the client and takes its ports along.
  if (mClient != nullptr) {
    jack_client_close(mClient);
  }
}

std::vector<std::string> JackAudioStream::DevicePorts(const std::string& device,
                                                      unsigned long direction) const {
  std::vector<std::string> names;
  // JackPortIsInput here lists ports that take audio in, which are a device's playback ports.
  const char** ports = jack_get_ports(mClient, nullptr, JACK_DEFAULT_AUDIO_TYPE, direction);
  if (ports == nullptr) {
    return names;
  }
  // The colon keeps device "system" from matching the ports of a client named "system2".
  const std::string prefix = device + ":";
  for (const char** port = ports; *port != nullptr; ++port) {
    if (std::strncmp(*port, prefix.c_str(), prefix.size()) == 0) {
      names.emplace_back(*port);
    }
  }
  // The name array from jack_get_ports is released with jack_free.
  jack_free(ports);
  return names;
}

bool JackAudioStream::Start(const Connections& connections) {
  // The client is activated before any connection is made, because connecting needs an active
  // client.
  if (ServerLost() || jack_activate(mClient) != 0) {
    return false;
  }
  // A device's playback ports take our outputs; its capture ports feed our inputs.
  const std::vector<std::string> playback = DevicePorts(connections.outputDevice, JackPortIsInput);
  for (std::size_t i = 0; i < mOutputs.size(); ++i) {
    // With first channel 2, our two outputs go to the device's playback ports 2 and 3. With too
    // few ports, Start returns false while the client stays activated.
    const std::size_t channel = static_cast<std::size_t>(connections.outputFirstChannel) + i;
    if (channel >= playback.size() ||
        jack_connect(mClient, jack_port_name(mOutputs[i]), playback[channel].c_str()) != 0) {
      return false;
    }
  }
  const std::vector<std::string> capture = DevicePorts(connections.inputDevice, JackPortIsOutput);
  for (std::size_t i = 0; i < mInputs.size(); ++i) {
    // Input connections that fail are ignored and leave that input silent.
    const std::size_t channel = static_cast<std::size_t>(connections.inputFirstChannel) + i;
    if (channel < capture.size()) {
      (void)jack_connect(mClient, capture[channel].c_str(), jack_port_name(mInputs[i]));
    }
  }
  return true;
}

int JackAudioStream::Process(unsigned int frames, void* self) {
  auto* stream = static_cast<JackAudioStream*>(self);
  const std::size_t inputCount = stream->mInputs.size();
  // This is the block size read at Open; the frames the server passes may differ from it.
  const auto block = static_cast<std::size_t>(stream->mBufferSize);
  const float* in[2] = {};
  for (std::size_t c = 0; c < inputCount; ++c) {
    in[c] = static_cast<const float*>(jack_port_get_buffer(stream->mInputs[c], frames));
  }
  float* out[2];
  for (std::size_t c = 0; c < 2; ++c) {
    out[c] = static_cast<float*>(jack_port_get_buffer(stream->mOutputs[c], frames));
  }
  double* scratch = stream->mScratch.data();
  double* outputs[2] = {scratch + inputCount * block, scratch + (inputCount + 1) * block};
  double* inputs[2] = {nullptr, nullptr};
  if (inputCount > 0) {
    inputs[0] = scratch;
    // With one input, the second pointer repeats the first, so a stereo render hears the mono
    // input on both sides.
    inputs[1] = inputCount > 1 ? scratch + block : scratch;
  }
  // The server may grow its block after we opened: longer blocks go through in pieces.
  for (std::size_t done = 0; done < frames;) {
    // With a block of 256, 1024 frames take four render calls; 100 frames take one call of 100.
    const std::size_t n = std::min(block, static_cast<std::size_t>(frames) - done);
    for (std::size_t c = 0; c < inputCount; ++c) {
      std::copy(in[c] + done, in[c] + done + n, scratch + c * block);
    }
    stream->mRender(inputs, outputs, static_cast<int>(n), static_cast<int>(inputCount), stream->mUser);
    for (std::size_t c = 0; c < 2; ++c) {
      // Writes the samples back as floats at offset done in the port buffer.
      std::transform(outputs[c], outputs[c] + n, out[c] + done,
                     [](double s) { return static_cast<float>(s); });
    }
    done += n;
  }
  // Returning 0 keeps JACK running the client.
  return 0;
}

} // namespace iplug
