// The modulation source as the engine uses it: renders with a modulation compared with renders that
// reach the same cutoff or the same strikes another way.

#include "tests/engine/support/engine_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using fe_test::DefaultValues;
using fe_test::MaxDifference;
using fe_test::PreparedEngine;
using fe_test::Render;
using fe_test::Seconds;

// Inverts SPEED's mapping of 0.05 Hz × 40000^s. For 10 Hz, log(200) / log(40000) gives s = 0.5,
// since 40000^0.5 = 200.
double SpeedForLfoHz(double hz) {
  return std::log(hz / 0.05) / std::log(40000.0);
}

// Key tracking must act exactly like a cutoff change of keyTrack × (note − 60) / 12 octaves. Note
// 48 at 0.5 gives −0.5, note 84 at 0.25 gives +0.5, and middle C gives none. Each played render
// must stay within 1e-6 of a render whose CUTOFF is scaled by 2^octaves and which gets no note.
TEST(ModulationThroughEngine, KeyTrackingShiftsTheCutoffFromMiddleC) {
  struct Case {
    int note;
    double keyTrack;
    double octaves;
  };
  const Case cases[] = {{72, 1.0, 1.0}, {48, 0.5, -0.5}, {84, 0.25, 0.5}, {60, 1.0, 0.0}};
  // Both engines of a case get the same seeded noise, so any difference in output comes from how
  // the cutoff is reached.
  const fe_test::Stereo input = fe_test::StereoNoise(Seconds(0.2), 7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    fe_test::ParamValues played = DefaultValues();
    played[fe::kParamSource] = fe::kSourcePlay;
    played[fe::kParamKeyTrack] = c.keyTrack;
    auto playedEngine = PreparedEngine(played);
    playedEngine->NoteOn(c.note, 0.8);

    fe_test::ParamValues moved = played;
    moved[fe::kParamCutoff] = played[fe::kParamCutoff] * std::exp2(c.octaves);
    auto movedEngine = PreparedEngine(moved);

    EXPECT_LT(MaxDifference(Render(*playedEngine, input), Render(*movedEngine, input)), 1e-6);
  }
}

// MOVE 1 lets the note envelope drive the cutoff, and SPEED 0 gives the shortest release, so the
// release is heard well within the render.
TEST(ModulationThroughEngine, NoteOffReleasesOnlyTheHeldNote) {
  const fe_test::Stereo input = fe_test::StereoNoise(Seconds(0.6), 11);
  // A whole number of engine blocks: the callback compares its frame with this value for equality,
  // and the frames it is given fall at call boundaries.
  const int releaseFrame = fe_test::kEngineBlock * 20;
  // offNote −1 means no note-off at all, which gives the reference render with the note held
  // throughout.
  auto render = [&](int offNote) {
    fe_test::ParamValues values = DefaultValues();
    values[fe::kParamSource] = fe::kSourcePlay;
    values[fe::kParamMove] = 1.0;
    values[fe::kParamSpeed] = 0.0;
    auto engine = PreparedEngine(values);
    engine->NoteOn(64, 1.0);
    return Render(*engine, input, [&](fe::Engine& e, int frame) {
      if (frame == releaseFrame && offNote >= 0) {
        e.NoteOff(offNote);
      }
    });
  };
  const fe_test::Stereo held = render(-1);
  const int end = static_cast<int>(input.left.size());
  EXPECT_EQ(MaxDifference(held, render(60)), 0.0) << "a note that is not held changes nothing";
  EXPECT_EQ(MaxDifference(held, render(63)), 0.0);
  const fe_test::Stereo released = render(64);
  // Up to the release frame the renders must match exactly; only after it may the closing envelope
  // pull them apart.
  EXPECT_EQ(MaxDifference(held, released, 0, releaseFrame), 0.0);
  EXPECT_GT(MaxDifference(held, released, releaseFrame, end), 0.05)
      << "the held note's release closes the filter";
}

// An oscillator above 200 Hz ticks the flavors every 2 oversampled samples instead of 8: its render
// departs from the same cutoff movement given as per-frame offsets (which leaves the interval at 8).
TEST(ModulationThroughEngine, FastOscillatorShortensTheControlInterval) {
  struct Case {
    double lfoHz;
    bool fastControl;
  };
  // The cases sit on both sides of the 200 Hz limit. At 199 Hz the render must still match the
  // offset render; at 201 Hz it must depart from it.
  const Case cases[] = {{0.05, false}, {150.0, false}, {199.0, false}, {201.0, true}, {2000.0, true}};
  const fe_test::Stereo input = fe_test::StereoNoise(Seconds(0.1), 3);
  const double move = 0.5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lfoHz);
    // The two end points use SPEED 0 and 1 exactly rather than the logarithm, so rounding cannot
    // move them off 0.05 Hz and 2000 Hz.
    const double speed = c.lfoHz == 2000.0 ? 1.0 : (c.lfoHz == 0.05 ? 0.0 : SpeedForLfoHz(c.lfoHz));
    fe_test::ParamValues wave = DefaultValues();
    wave[fe::kParamSource] = fe::kSourceWave;
    wave[fe::kParamSpeed] = speed;
    wave[fe::kParamMove] = move;
    wave[fe::kParamPeak] = 0.8;
    auto waveEngine = PreparedEngine(wave);

    // Rebuilds the oscillator's per-frame phase step, 0.05 × 40000^speed / rate, so the offsets
    // follow the same wave frame by frame.
    const double step = std::pow(40000.0, speed) * 0.05 / fe_test::kEngineRateHz;
    std::vector<float> offsets(input.left.size());
    double phase = 0.0;
    for (float& o : offsets) {
      // The phase is advanced and wrapped before the sine is taken, so the first offset is already
      // one step into the cycle.
      phase += step;
      if (phase >= 1.0) {
        phase -= 1.0;
      }
      // The wave swings ±4 octaves at MOVE 1, so 4 × move gives ±2 octaves here.
      o = static_cast<float>(std::sin(2.0 * std::numbers::pi * phase) * move * 4.0);
    }
    // This engine gets no note and MOVE 0, so its cutoff moves only by the supplied offsets, and
    // its interval stays at 8, since only the oscillator shortens it.
    fe_test::ParamValues still = wave;
    still[fe::kParamSource] = fe::kSourcePlay;
    still[fe::kParamMove] = 0.0;
    auto offsetEngine = PreparedEngine(still);

    const double difference =
        MaxDifference(Render(*waveEngine, input), Render(*offsetEngine, input, {}, &offsets));
    // Below 200 Hz both renders tick every 8 samples and must agree to 1e-5. Above it, the wave
    // render ticks every 2 samples and must differ by more than 1e-4.
    if (c.fastControl) {
      EXPECT_GT(difference, 1e-4);
    } else {
      EXPECT_LT(difference, 1e-5);
    }
  }
}

// Strikes are only heard by GATE (and COMB); a strike of the modulation acts from the first frame of
// the call that raises it, exactly like Engine::Strike called before that call.
TEST(ModulationThroughEngine, SlowOscillatorStrikesOncePerCycle) {
  struct Case {
    double lfoHz;
    int strikesPerSecond;
  };
  // 10 Hz is below the 30 Hz strike limit and gives ten strikes in the one-second input; 50 Hz is
  // above it and gives none.
  const Case cases[] = {{10.0, 10}, {50.0, 0}};
  const fe_test::Stereo input = fe_test::StereoNoise(Seconds(1.0), 5, 0.3f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lfoHz);
    fe_test::ParamValues wave = DefaultValues();
    wave[fe::kParamFlavor] = fe::kFlavorGate;
    wave[fe::kParamSource] = fe::kSourceWave;
    wave[fe::kParamSpeed] = SpeedForLfoHz(c.lfoHz);
    // MOVE 0 keeps the cutoff still, so strikes are the only effect the oscillator has on the
    // render.
    wave[fe::kParamMove] = 0.0;
    auto waveEngine = PreparedEngine(wave);

    fe_test::ParamValues struck = wave;
    struck[fe::kParamSource] = fe::kSourcePlay;
    auto struckEngine = PreparedEngine(struck);
    // The test expects the n-th wrap of the oscillator on frame n × cycle − 1, where cycle is the
    // truncated number of frames per period.
    const int cycle = static_cast<int>(fe_test::kEngineRateHz / c.lfoHz);
    int strikes = 0;
    const fe_test::Stereo expected = Render(*struckEngine, input, [&](fe::Engine& e, int frame) {
      // Checked once per call: if the next wrap falls inside the call starting at frame, the
      // strike is issued before that call runs, and the count moves on to the following wrap.
      const int wrapFrame = (strikes + 1) * cycle - 1;
      if (c.strikesPerSecond > 0 && wrapFrame < frame + fe_test::kEngineBlock) {
        e.Strike(1.0);
        ++strikes;
      }
    });
    EXPECT_EQ(strikes, c.strikesPerSecond);
    EXPECT_EQ(MaxDifference(Render(*waveEngine, input), expected), 0.0);
  }
}

// A follower trigger must sound the same as a manual strike, of the strength the case names, on an
// engine whose trigger is off.
TEST(ModulationThroughEngine, FollowerTriggersFollowPingSense) {
  struct Case {
    const char* what;
    double pingSense;
    float restingLevel;
    float burstLevel;
    double expectedStrike; // 0: none
  };
  const Case cases[] = {
      {"sense 0 never fires", 0.0, 0.0f, 1.0f, 0.0},
      {"sense 1 fires on a small rise, with 0.3", 1.0, 0.0f, 0.05f, 0.3},
      {"the default sense ignores a quiet burst", 0.5, 0.0f, 0.2f, 0.0},
      {"a loud rise strikes with 1", 0.5, 0.5f, 1.0f, 1.0},
  };
  // A 100 Hz square (its level is constant for the follower): a slow fade to the resting level, which
  // never fires, then a burst starting early in a call.
  const int burstFrame = fe_test::kEngineBlock * 60 + 16;
  // burstFrame sits 16 frames into a call, so the reference strike below goes at frame burstFrame
  // − 16, the first frame of that call.
  const int frames = burstFrame + Seconds(0.3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fe_test::Stereo input{std::vector<float>(static_cast<std::size_t>(frames)),
                          std::vector<float>(static_cast<std::size_t>(frames))};
    for (int i = 0; i < frames; ++i) {
      // The level ramps linearly from 0 to restingLevel up to burstFrame, then jumps to
      // burstLevel.
      const float level = i < burstFrame
                              ? c.restingLevel * static_cast<float>(i) / static_cast<float>(burstFrame)
                              : c.burstLevel;
      // Each half period lasts 240 frames, and the right channel is held at zero.
      input.left[static_cast<std::size_t>(i)] = ((i / 240) % 2 == 0 ? 1.0f : -1.0f) * level;
      input.right[static_cast<std::size_t>(i)] = 0.0f;
    }
    fe_test::ParamValues follow = DefaultValues();
    follow[fe::kParamFlavor] = fe::kFlavorGate;
    follow[fe::kParamPingSense] = c.pingSense;
    auto followEngine = PreparedEngine(follow);

    fe_test::ParamValues deaf = follow;
    // PING SENSE 0 switches the trigger off, so this engine's strikes come only from the callback
    // below.
    deaf[fe::kParamPingSense] = 0.0;
    auto deafEngine = PreparedEngine(deaf);
    const fe_test::Stereo expected = Render(*deafEngine, input, [&](fe::Engine& e, int frame) {
      if (c.expectedStrike > 0.0 && frame == burstFrame - 16) {
        e.Strike(c.expectedStrike);
      }
    });
    EXPECT_EQ(MaxDifference(Render(*followEngine, input), expected), 0.0);
  }
}

} // namespace
