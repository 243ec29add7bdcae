#pragma once

#include "engine/dc_blocker.h"
#include "engine/dry_delay.h"
#include "engine/exp2_memo.h"
#include "engine/flavor.h"
#include "engine/makeup_gains.h"
#include "engine/modulator.h"
#include "engine/oversampler.h"
#include "engine/params.h"
#include "engine/perform_state.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace fe {

// What ApplySettings takes: the core parameters together, so flavor, factor and their clamps are decided
// in one place.
struct CoreSettings {
  int flavor = 0;
  double cutoff = 1000;
  double peak = 0;
  double type = 0;
  double drive = 0;
  double mix = 1;
  int quality = 2; // 2 or 4
};

// The latency in base-rate samples that FLAVOR and PROCESSING (highQuality = PROCESSING >= 0.5) give:
// 46 at 4x oversampling, 31 at 2x. Any thread.
[[nodiscard]] int LatencyFor(int flavor, bool highQuality);

// The whole DSP of one plug-in instance. Prepare (set-up thread, never overlapping anything else) is the
// only operation that allocates; everything else runs on the audio thread, one call at a time. The
// engine is deterministic: the same calls give the same samples.
class Engine {
public:
  // Sample rates outside this range are clamped into it, so every length and coefficient derived from the
  // rate stays representable.
  static constexpr double kMinRateHz = 8000;
  static constexpr double kMaxRateHz = 768000;
  static constexpr double kDefaultRateHz = 48000;
  // Larger blocks are split by Process; this bound keeps every buffer size within int.
  static constexpr int kMaxBlockFrames = 65536;

  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Set-up thread. Sizes everything for the rate and the largest block and creates the 22 flavor
  // instances (both only when the rate or the block size changed: another Prepare at the same ones
  // allocates nothing), brings every instance and parameter back to its default and ends in Reset.
  void Prepare(double sampleRate, int maxBlockFrames);
  // Audio or set-up thread: back to the silent starting state, without allocating.
  void Reset();
  // Audio thread: one parameter by ParamId (0..41, not checked); any value, clamped to the table.
  void SetParam(int id, double value);
  // Audio thread, between Process calls: a MIDI note (velocity = MIDI velocity / 127).
  void NoteOn(int note, double velocity);
  void NoteOff(int note);
  // Audio thread, once per block: the host tempo (0 or below counts as 120).
  void SetTempo(double bpm);
  // Audio thread: filters frames samples of left and, when given, right in place (null right = mono).
  // cutoffOffsetOrNull, when given, adds one cutoff offset in octaves per frame.
  void Process(float* left, float* rightOrNull, int frames, const float* cutoffOffsetOrNull);

  // Audio thread: strikes both current instances with amount x GATE STRIKE.
  void Strike(double amount);
  // Audio thread: the perform strike pad (a GATE strike while GATE is current, else a cutoff boost).
  void PerformStrike(double velocity);
  // Audio thread: ends the XY pad at once and snaps the smoothed cutoffs and resonances to their targets.
  void SnapSmoothing();

  // Audio thread: the oversampling factor in use, 2 or 4.
  [[nodiscard]] int OversamplingFactor() const { return factor; }

private:
  static constexpr int kInstanceCount = 2 * kFlavorCount;
  static constexpr int kControlFrameSize = kSmoothedCount + 1;

  void ApplySettings(const CoreSettings& settings);
  void PushFlavorParams(Flavor& instance);
  void SwitchFlavor(int newFlavor);
  void SetOversampling();
  // Prepare's two halves: sizing the buffers and creating the instances for `rate` and `maxBlock`, and
  // everything else, which allocates nothing.
  void SizeAndCreate();
  void Restart();
  // Process for at most maxBlock frames, once prepared.
  void ProcessPiece(float* left, float* right, int frames, const float* cutoffOffsets);
  void ApplyFadeGains(float* left, float* right, int len) const;
  void CountFades(int len);
  // Runs RenderBlock of the current flavor's class (render_dispatch.cpp).
  void RenderCurrentFlavor(float* left, float* right, int frames, const float* cutoffOffsets);
  // The block renderer, one instance per flavor class (render_block.h), and its stages in the order it
  // runs them.
  // TYPE and TWIN TYPE A and B as the channel pass smooths toward them, fixed for the call.
  struct ChannelTargets {
    double type;
    double twinTypeA;
    double twinTypeB;
  };
  template <class F>
  void RenderBlock(float* left, float* right, int frames, const float* cutoffOffsets);
  template <class F>
  void BeginBlock(const std::array<F*, 2>& live, bool stereo);
  template <class F>
  void ControlPass(const std::array<F*, 2>& live, const float* left, const float* right, int n,
                   const float* cutoffOffsets);
  template <class F>
  void ChannelPass(F& liveLeft, F& liveRight, const float* left, const float* right, int n);
  template <class F, bool kStereo, bool kFading>
  void SampleLoop(F& liveLeft, F& liveRight, int n, const ChannelTargets& targets);
  void OutputStage(float* left, float* right, int n);
  template <class F>
  // pushes: render_detail::ControlPushes of the tick's control frame.
  void ControlTick(F& instance, const double* pushes, double cutoffHz);
  [[nodiscard]] double MakeupGain(int flavorIndex, double driveNorm) const;

  // Core settings
  double rate = kDefaultRateHz;
  int maxBlock = 0;
  int flavor = 0;
  double cutoff = 1000;
  double peak = 0;
  double type = 0;
  double drive = 0;
  double mix = 1;
  int factor = 2;
  int pendingFlavor = 0;
  int pendingFactor = 2;
  bool started = false;
  double params[kParamCount] = {};
  bool pingHeld = false;
  double lastPerfStrike = 0;

  // Flavor instances: index 2 x flavor + channel
  std::array<std::unique_ptr<Flavor>, kInstanceCount> instances;
  std::array<Flavor*, 2> current{};
  std::array<Flavor*, 2> fading{};
  int fadingFlavor = 0;

  // Signal blocks and buffers
  std::array<Oversampler, 2> liveOversamplers;
  std::array<Oversampler, 2> fadingOversamplers;
  std::array<DcBlocker, 2> liveDcBlockers;
  std::array<DcBlocker, 2> fadingDcBlockers;
  std::array<DryDelay, 2> dryDelays;
  std::array<std::vector<double>, 2> inputs;
  std::array<std::vector<double>, 2> outputs;
  std::vector<double> cutoffTrack;
  std::vector<double> controlFrames;
  std::vector<double> fadingOut;

  // Smoothing and control
  double smoothedCutoffLog2 = 0;
  double cutoffCoef = 0;
  double smoothCoef = 0;
  double smoothCoefOversampled = 0;
  double smoothed[kSmoothedCount] = {};
  // The control ticks' frequency conversions, one per smoothed slot and one for the main cutoff.
  std::array<Exp2Memo, kSmoothedCount + 1> pushExp2{};
  // The control pass's conversion of each frame's modulated cutoff.
  Exp2Memo cutoffTrackExp2;
  double smoothedType = 0;
  double smoothedTwinTypeA = 0;
  double smoothedTwinTypeB = 0;
  double smoothedDrive = 0;
  double smoothedMix = 1;
  double smoothedOutputGain = 1;
  MakeupGainTable makeupGain{};
  std::uint32_t ditherState = 0x1234567;
  int controlInterval = 8;
  int controlCounter = 0;
  bool wasMono = false;

  // Modulation, perform section and fades
  Modulator modulator;
  PerformState perform;
  int xfadeLen = 480;
  int xfadeCount = 0;
  int fadeLen = 240;
  int fadeOutCount = 0;
  int fadeInCount = 0;
};

} // namespace fe
