/*
 * Saves every parameter's current value into the state chunk and reads one back. A read sets all
 * values, clears the pending ping, counts up stateSerial and replays each parameter as a preset
 * change; OnStateRestored then pushes the values to the controls.
 */
#include "plugin/state_chunk.h"
#include "plugin/tarragon.h"

bool Tarragon::WriteStateChunk(iplug::IByteChunk& chunk) {
  ParamValues values{};
  for (int id = 0; id < fe::kParamCount; ++id) {
    values[static_cast<std::size_t>(id)] = GetParam(id)->Value();
  }
  AppendStateChunk(chunk, values);
  return true;
}

int Tarragon::ReadStateChunk(const iplug::IByteChunk& chunk, int startPos) {
  const std::optional<DecodedState> state = DecodeStateChunk(chunk, startPos);
  // An undecodable chunk returns -1 and leaves every parameter as it was.
  if (!state) {
    return -1;
  }
  for (int id = 0; id < fe::kParamCount; ++id) {
    GetParam(id)->Set(state->values[static_cast<std::size_t>(id)]);
  }
  pendingEvents.ClearPing();
  stateSerial.fetch_add(1);
  for (int id = 0; id < fe::kParamCount; ++id) {
    OnParamChange(id, iplug::EParamSource::Preset, -1);
    OnEditorParamChange(id, iplug::EParamSource::Preset);
  }
  return state->end;
}

void Tarragon::OnStateRestored() {
  restoring = true;
  PushAllParamsToControls();
  restoring = false;
}
