/*
 * Opens JACK clients on a server that is already running. The long-lived client gets the given
 * process callback, and a shutdown callback that records the loss in the caller's JackServerLoss.
 * The short-lived client only reads the server's sample rate and buffer size, then closes.
 */
#include "framework/app/jack_client.h"

#include <jack/jack.h>

namespace iplug {

_jack_client* OpenJackClient(const std::string& name, int (*process)(unsigned int frames, void* self),
                             void* self, JackServerLoss& loss) {
  jack_client_t* client = jack_client_open(name.c_str(), JackNoStartServer, nullptr);
  if (client == nullptr) {
    return nullptr;
  }
  // The lambda captures nothing, so it converts to the plain function pointer libjack takes, and
  // the loss travels as its user argument.
  jack_on_info_shutdown(
      client,
      [](jack_status_t, const char* reason, void* lossNote) {
        static_cast<JackServerLoss*>(lossNote)->Note(reason);
      },
      &loss);
  // Without a process callback the client is useless, so it is closed right away and never handed
  // out.
  if (jack_set_process_callback(client, process, self) != 0) {
    jack_client_close(client);
    return nullptr;
  }
  return client;
}

std::optional<ServerFormat> ReadJackServerFormat(const std::string& name) {
  jack_client_t* client = jack_client_open(name.c_str(), JackNoStartServer, nullptr);
  if (client == nullptr) {
    return std::nullopt;
  }
  const ServerFormat format{static_cast<int>(jack_get_sample_rate(client)),
                            static_cast<int>(jack_get_buffer_size(client))};
  jack_client_close(client);
  return format;
}

} // namespace iplug
