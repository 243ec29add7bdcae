#pragma once

// The standalone wrapper around a framework plug-in: the host side the plug-in talks to (IHost), and the
// per-block adaptation of the device's audio and the MIDI input's messages to the plug-in's calls. It
// knows nothing of devices or windows (IPlugAPPHost owns those).

#include <memory>

#include "framework/app/midi_ring.h"
#include "framework/core/iplugbase.h"
#include "framework/platform/wake_signal.h"

namespace iplug {

// The host name the plug-in sees in the standalone program.
inline constexpr const char* kStandaloneHostName = "standalone";

class IPlugAPP final : public IHost {
public:
  // Takes the plug-in, connects itself as its host and resets its parameters. Main thread.
  explicit IPlugAPP(std::unique_ptr<Plugin> plugin);
  ~IPlugAPP() override;
  IPlugAPP(const IPlugAPP&) = delete;
  IPlugAPP& operator=(const IPlugAPP&) = delete;

  [[nodiscard]] Plugin& Plug() const { return *mPlug; }

  // Sets the stream's rate and block size and prepares processing. Only while no stream runs. UI thread.
  void Prepare(double sampleRate, int blockSize);

  // One MIDI message from the input port; messages of another channel than `channel` (1..16; 0: all)
  // and anything but channel messages are left out. MIDI input thread.
  void ReceiveMidi(const unsigned char* bytes, std::size_t size, int channel);

  // One device block: hands the waiting MIDI messages to the plug-in at the block's start, then the audio
  // (inputs may be null; inputChannels of them are connected). Audio thread.
  void ProcessBlock(double** inputs, double** outputs, int frames, int inputChannels);

  // IHost: the standalone program has no automation to record; the edits need no forwarding.
  void BeginEdit(int) override {}
  void PerformEdit(int, double) override {}
  void EndEdit(int) override {}
  void LatencyChanged(int) override {}
  // The plug-in's request wakes the program's loop for an idle turn. Any thread.
  void IdleRequested() override { mIdleWake.Send(); }

  // What wakes the program's loop for an idle turn: the plug-in's requests, and the audio host when the
  // audio server goes away. Sent from any thread, taken on the UI thread.
  [[nodiscard]] platform::WakeSignal& IdleWake() { return mIdleWake; }

  static constexpr std::size_t kMidiCapacity = 512;

private:
  platform::WakeSignal mIdleWake; // before the plug-in, which may send it until it goes
  std::unique_ptr<Plugin> mPlug;
  MidiRing<kMidiCapacity> mMidi;
};

} // namespace iplug
