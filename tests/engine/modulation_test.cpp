/*
 * Drives fe::Modulator directly at 48 kHz, one Step per frame, and checks both what Step returns
 * and the public state it leaves behind. Each test builds its modulator through PreparedModulator,
 * which gives the rate, then SPEED, then the source: 0 follows the input level, 1 runs the
 * oscillator and 2 plays notes. Step takes the left and right input and returns a strike strength
 * and a cutoff offset in octaves. Between steps the tests read fields such as envelope,
 * playEnvelope, lfoPhase, pingLatched, gate and keyOffset. The last test checks ModulatedCutoffHz,
 * which turns a log2 cutoff and an octave offset into hertz.
 */
#include "engine/modulator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kRate = 48000.0;

// Prepare is called before SetSpeed; the checks that lfoStep × kRate reads back in hertz show the
// step is per sample at this rate.
fe::Modulator PreparedModulator(int source, double speed) {
  fe::Modulator m;
  m.Prepare(kRate);
  m.SetSpeed(speed);
  m.source = source;
  return m;
}

// SPEED that gives an oscillator of the wanted frequency: 0.05 Hz x 40000^s.
double SpeedForLfoHz(double hz) {
  return std::log(hz / 0.05) / std::log(40000.0);
}

// Feeds the same input to both channels and counts samples whose strike is above zero, so a
// trigger firing on consecutive samples would count more than once.
int CountStrikes(fe::Modulator& m, int frames, double input = 0.0) {
  int strikes = 0;
  for (int i = 0; i < frames; ++i) {
    if (m.Step(input, input).strike > 0.0) {
      ++strikes;
    }
  }
  return strikes;
}

// Seconds until a decaying state falls below 1/e of where it started.
double TimeToFallToOneOverE(fe::Modulator& m, const double& state, double input) {
  const double start = state;
  int frames = 0;
  while (state > start / std::exp(1.0) && frames < 10 * static_cast<int>(kRate)) {
    m.Step(input, input);
    ++frames;
  }
  return frames / kRate;
}

TEST(Modulator, SpeedLandmarksSetOscillatorStrikesAndControlInterval) {
  struct Case {
    double lfoHz;
    int expectedStrikesPerSecond;
    int expectedControlInterval;
  };
  const Case cases[] = {
      {0.05, 0, 8},   // SPEED 0: the phase never wraps within a second
      {10.0, 10, 8},  // slow oscillator: one strike per cycle
      {29.0, 29, 8},  // just below the strike limit
      {50.0, 0, 8},   // above 30 Hz: no strikes
      {199.0, 0, 8},  // just below the fast control limit
      {201.0, 0, 2},  // above 200 Hz: control ticks every 2 oversampled samples
      {2000.0, 0, 2}, // SPEED 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lfoHz);
    // Source 1 is the oscillator; its step times the rate must give back the wanted frequency to
    // within a millionth of it.
    fe::Modulator m = PreparedModulator(1, SpeedForLfoHz(c.lfoHz));
    EXPECT_NEAR(m.lfoStep * kRate, c.lfoHz, 1e-6 * c.lfoHz);
    EXPECT_EQ(m.ControlInterval(), c.expectedControlInterval);
    // Half a sample short of a second so that a wrap landing exactly on the boundary is not counted twice.
    const int strikes = CountStrikes(m, static_cast<int>(kRate) - 1);
    // A tolerance of one strike absorbs a wrap that falls at either end of the counted span.
    EXPECT_NEAR(strikes, c.expectedStrikesPerSecond, 1);
  }
  EXPECT_DOUBLE_EQ(PreparedModulator(1, 0.0).lfoStep * kRate, 0.05);
  EXPECT_DOUBLE_EQ(PreparedModulator(1, 1.0).lfoStep * kRate, 2000.0);
  EXPECT_EQ(PreparedModulator(0, 1.0).ControlInterval(), 8)
      << "only the oscillator speeds up the control rate";
  EXPECT_EQ(PreparedModulator(2, 1.0).ControlInterval(), 8);
}

// The follower's release grows as 0.020 × 100^speed seconds and the note's as 0.020 × 200^speed.
// At SPEED 0.4 that is about 0.126 s and 0.167 s; at SPEED 1 it is exactly 2 s and 4 s.
TEST(Modulator, SpeedSetsFollowerAndNoteReleaseTimes) {
  struct Case {
    double speed;
    double followReleaseSeconds;
    double noteReleaseSeconds;
  };
  const Case cases[] = {
      {0.0, 0.020, 0.020},
      {0.4, 0.020 * std::pow(100.0, 0.4), 0.020 * std::pow(200.0, 0.4)},
      {1.0, 2.0, 4.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    fe::Modulator follow = PreparedModulator(0, c.speed);
    // 0.1 s of full-scale input, opposite in sign on the two channels, charges the follower before
    // its fall is timed from silence.
    for (int i = 0; i < 4800; ++i) {
      follow.Step(1.0, -1.0);
    }
    EXPECT_NEAR(TimeToFallToOneOverE(follow, follow.envelope, 0.0), c.followReleaseSeconds, 2.0 / kRate);

    fe::Modulator play = PreparedModulator(2, c.speed);
    play.NoteOn(60, 1.0);
    // The fall is timed only once the attack has ended, so it starts from the level the held note
    // reached.
    while (play.noteAttack) {
      play.Step(0.0, 0.0);
    }
    play.NoteOff(60);
    EXPECT_NEAR(TimeToFallToOneOverE(play, play.playEnvelope, 0.0), c.noteReleaseSeconds, 2.0 / kRate);
  }
}

// Each case first fades in over one second to its resting level, with every sample asserted
// strike-free, then holds a 0.5 s burst. The strike is twice the envelope at the moment it fires,
// kept within 0.3 and 1. A rise of about 0.2 at the default sense therefore gives about 0.4.
TEST(Modulator, FollowerTriggerSensitivityAndStrength) {
  struct Case {
    const char* what;
    double pingSense;
    double restingLevel; // reached by a slow fade-in that never fires
    double burstLevel;
    int expectedStrikes;
    double expectedStrike; // 2 x the envelope when it fires, limited to 0.3..1
    double tolerance;
  };
  const Case cases[] = {
      {"sense 0 never fires, even at full scale", 0.0, 0.0, 1.0, 0, 0.0, 0.0},
      {"sense 1 fires on a small rise, with at least 0.3", 1.0, 0.0, 0.05, 1, 0.3, 0.0},
      {"the default sense ignores a quiet burst", 0.5, 0.0, 0.15, 0, 0.0, 0.0},
      {"the default sense fires about 0.2 above the slow level", 0.5, 0.0, 1.0, 1, 0.4, 0.02},
      {"a loud trigger strikes with at most 1", 0.5, 0.5, 1.0, 1, 1.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fe::Modulator m = PreparedModulator(0, 0.4);
    m.SetPingSense(c.pingSense);
    const int fadeFrames = 48000;
    for (int i = 0; i < fadeFrames; ++i) {
      ASSERT_EQ(m.Step(c.restingLevel * i / fadeFrames, 0.0).strike, 0.0);
    }
    int strikes = 0;
    double lastStrike = 0.0;
    // A held burst fires once: the latch holds while the level stays up.
    for (int i = 0; i < 24000; ++i) {
      const double s = m.Step(c.burstLevel, -c.burstLevel).strike;
      if (s > 0.0) {
        ++strikes;
        lastStrike = s;
      }
    }
    EXPECT_EQ(strikes, c.expectedStrikes);
    EXPECT_NEAR(lastStrike, c.expectedStrike, c.tolerance);
  }
}

// At PING SENSE 1 there are three bursts of 0.1 s at 0.5, each followed by 0.1 s of silence. Each
// burst must strike exactly once, so the silence has to clear the latch before the next burst.
TEST(Modulator, TriggerRearmsOnlyAfterTheLevelHasFallen) {
  fe::Modulator m = PreparedModulator(0, 0.0);
  m.SetPingSense(1.0);
  const int burst = 4800;
  int strikesPerBurst[3] = {};
  for (int& strikes : strikesPerBurst) {
    strikes = CountStrikes(m, burst, 0.5);
    CountStrikes(m, burst, 0.0);
  }
  for (int strikes : strikesPerBurst) {
    EXPECT_EQ(strikes, 1);
  }
  EXPECT_FALSE(m.pingLatched) << "silence after a burst re-arms the trigger";
}

// The first Step after NoteOn returns the velocity as the strike and keyTrack × (note − 60) / 12
// as the offset. For example, note 36 at full tracking gives −2 octaves, and note 84 with tracking
// 0 gives none.
TEST(Modulator, PlaySourceKeyTrackingAndEnvelope) {
  struct Case {
    int note;
    double keyTrack;
    double expectedOctaves;
  };
  const Case cases[] = {{60, 1.0, 0.0}, {72, 1.0, 1.0}, {48, 0.5, -0.5}, {84, 0.0, 0.0}, {36, 1.0, -2.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    fe::Modulator m = PreparedModulator(2, 0.4);
    m.keyTrack = c.keyTrack;
    m.NoteOn(c.note, 0.8);
    // MOVE 0: only key tracking moves the cutoff, and the note-on strikes once with its velocity.
    const fe::ModulationStep first = m.Step(0.0, 0.0);
    EXPECT_DOUBLE_EQ(first.strike, 0.8);
    EXPECT_DOUBLE_EQ(first.octaves, c.expectedOctaves);
    EXPECT_EQ(m.Step(0.0, 0.0).strike, 0.0);
  }

  // SPEED 0 and MOVE 1 at middle C leave the envelope as the only source of offset, so its peak
  // and held level read straight off the octaves.
  fe::Modulator m = PreparedModulator(2, 0.0);
  m.move = 1.0;
  m.NoteOn(60, 1.0);
  double peak = 0.0;
  for (int i = 0; i < 24000; ++i) {
    peak = std::max(peak, m.Step(0.0, 0.0).octaves);
  }
  EXPECT_DOUBLE_EQ(peak, 6.0) << "the envelope reaches the velocity";
  EXPECT_NEAR(m.Step(0.0, 0.0).octaves, 3.0, 1e-3) << "and settles at half of it while held";
}

// NoteOn(64) after NoteOn(60) takes over the gate and the key offset of 4/12. After 0.2 s the held
// envelope sits at half its peak. Once 64 is released, 0.5 s at SPEED 0 brings it to exactly 0.
TEST(Modulator, OnlyTheHeldNoteIsReleased) {
  fe::Modulator m = PreparedModulator(2, 0.0);
  m.move = 1.0;
  m.NoteOn(60, 1.0);
  m.NoteOn(64, 1.0);
  m.NoteOff(60);
  EXPECT_TRUE(m.gate) << "last note priority: the earlier note no longer holds the gate";
  EXPECT_NEAR(m.keyOffset, 4.0 / 12.0, 1e-15);
  for (int i = 0; i < 9600; ++i) {
    m.Step(0.0, 0.0);
  }
  EXPECT_NEAR(m.playEnvelope, 0.5, 1e-3);
  m.NoteOff(64);
  EXPECT_FALSE(m.gate);
  for (int i = 0; i < 24000; ++i) {
    m.Step(0.0, 0.0);
  }
  EXPECT_EQ(m.playEnvelope, 0.0) << "the released envelope snaps to exactly 0";
}

TEST(Modulator, MoveScalesEachSourceAndStatesSurviveSourceSwitches) {
  fe::Modulator m = PreparedModulator(1, SpeedForLfoHz(1.0));
  m.move = -0.5;
  double low = 0.0;
  // One second at 1 Hz covers a full cycle, so the lowest point, −0.5 × 4 = −2 octaves, is always
  // reached.
  for (int i = 0; i < 48000; ++i) {
    low = std::min(low, m.Step(0.0, 0.0).octaves);
  }
  EXPECT_NEAR(low, -2.0, 1e-6) << "WAVE swings up to 4 octaves times MOVE";
  // The phase is saved to show that switching to the follower freezes the oscillator.
  const double phase = m.lfoPhase;

  m.source = 0;
  m.move = 1.0;
  double high = 0.0;
  for (int i = 0; i < 4800; ++i) {
    high = std::max(high, m.Step(0.7, 0.2).octaves);
  }
  EXPECT_DOUBLE_EQ(high, 6.0) << "FOLLOW reaches 6 octaves at an envelope of 0.5 or more";
  EXPECT_EQ(m.lfoPhase, phase) << "the oscillator stands still while another source runs";

  // MOVE 0 must give exactly 0 octaves even at full input.
  m.move = 0.0;
  EXPECT_EQ(m.Step(1.0, 1.0).octaves, 0.0);
}

// Worked limits: the offset 40 is cut to 10, and 2^20 Hz is cut to 0.45 × 48000 = 21600 Hz. The
// offset −40 is cut to −10, leaving 2^0. The sum 4 + 10 = 14 gives 16384 Hz, still under the
// ceiling.
TEST(Modulator, ModulatedCutoffIsLimited) {
  struct Case {
    double cutoffLog2;
    double octaves;
    double expectedHz;
  };
  const Case cases[] = {
      {10.0, 1.0, 2048.0},
      {10.0, 40.0, 0.45 * kRate}, // the term is limited to 10 octaves, the result to 0.45 x rate
      {10.0, -40.0, 10.0},        // 2^0 = 1 Hz is raised to 10 Hz
      {4.0, 10.0, 16384.0},
      {14.0, -10.0, 16.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(fe::ModulatedCutoffHz(c.cutoffLog2, c.octaves, kRate), c.expectedHz);
  }
}

} // namespace
