// Property tests: random parameter sets and hostile input never make the engine produce non-finite or
// runaway output, never make it allocate while processing, and a burst of non-finite input leaves no trace.

#include "tests/engine/alloc_counter.h"
#include "tests/engine/support/engine_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// A small generator of our own, so a seed gives the same case on every standard library.
class Random {
public:
  explicit Random(std::uint32_t seed) : state(seed * 2654435761u + 1u) {}
  std::uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  double Unit() { return static_cast<double>(Next()) / 4294967296.0; }
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }
  bool Chance(double p) { return Unit() < p; }

private:
  std::uint32_t state;
};

enum class InputKind { kSilence, kFullScaleNoise, kDc, kNonFiniteBursts, kDenormals, kCount };

const char* InputName(InputKind kind) {
  switch (kind) {
  case InputKind::kSilence:
    return "silence";
  case InputKind::kFullScaleNoise:
    return "full-scale noise";
  case InputKind::kDc:
    return "DC";
  case InputKind::kNonFiniteBursts:
    return "NaN/inf bursts";
  case InputKind::kDenormals:
    return "denormal-range values";
  case InputKind::kCount:
    break;
  }
  return "?";
}

float InputSample(InputKind kind, Random& random, int frame) {
  const float noise = static_cast<float>(2.0 * random.Unit() - 1.0);
  switch (kind) {
  case InputKind::kSilence:
    return 0.0f;
  case InputKind::kFullScaleNoise:
    return noise;
  case InputKind::kDc:
    return frame < 4096 ? 1.0f : -1.0f;
  case InputKind::kNonFiniteBursts: {
    const int phase = frame % 2048;
    if (phase < 32) {
      const float specials[] = {std::numeric_limits<float>::quiet_NaN(),
                                std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity()};
      return specials[(frame / 2048) % 3];
    }
    return 0.5f * noise;
  }
  case InputKind::kDenormals:
    return noise * 1e-39f;
  case InputKind::kCount:
    break;
  }
  return 0.0f;
}

fe_test::ParamValues RandomValues(Random& random) {
  fe_test::ParamValues values{};
  for (std::size_t id = 0; id < values.size(); ++id) {
    const fe::ParamSpec& spec = fe::kParamSpecs[id];
    // Extremes are where filters blow up, so they come up often.
    const double u = random.Chance(0.3) ? static_cast<double>(random.Below(2)) : random.Unit();
    values[id] = spec.min + (spec.max - spec.min) * u;
  }
  values[fe::kParamPing] = 0.0;
  values[fe::kParamPerfStrike] = 0.0;
  return values;
}

// The loudest sample any case may produce: drive, resonance and +12 dB output can all add up, but a
// finite, bounded output is what a host needs.
constexpr float kOutputBound = 64.0f;

TEST(EngineRobustness, RandomSettingsAndHostileInputStayFiniteBoundedAndAllocationFree) {
  constexpr int kCases = 60;
  constexpr int kFrames = 8192;
  for (int seed = 1; seed <= kCases; ++seed) {
    Random random(static_cast<std::uint32_t>(seed));
    const auto kind = static_cast<InputKind>(random.Below(static_cast<int>(InputKind::kCount)));
    fe_test::ParamValues values = RandomValues(random);
    values[fe::kParamFlavor] = (seed - 1) % fe::kFlavorCount;
    const bool stereo = random.Chance(0.7);
    SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << InputName(kind) << ", flavor "
                                    << values[fe::kParamFlavor] << (stereo ? ", stereo" : ", mono"));

    fe_test::Stereo signal{std::vector<float>(kFrames), std::vector<float>(kFrames)};
    for (int i = 0; i < kFrames; ++i) {
      signal.left[static_cast<std::size_t>(i)] = InputSample(kind, random, i);
      signal.right[static_cast<std::size_t>(i)] = InputSample(kind, random, i);
    }
    auto engine = fe_test::PreparedEngine(values);

    fe_test::AllocationCounter allocations;
    int pos = 0;
    while (pos < kFrames) {
      // Odd call lengths, parameter jumps (flavor and quality changes start fades), notes and strikes.
      const int count = std::min(kFrames - pos, 1 + random.Below(fe_test::kEngineBlock));
      if (random.Chance(0.1)) {
        const auto id = static_cast<std::size_t>(random.Below(fe::kParamCount));
        values[id] = RandomValues(random)[id];
      }
      fe_test::SendValues(*engine, values);
      engine->SetTempo(40.0 + 200.0 * random.Unit());
      if (random.Chance(0.1)) {
        engine->NoteOn(random.Below(128), random.Unit());
      }
      if (random.Chance(0.05)) {
        engine->NoteOff(random.Below(128));
      }
      if (random.Chance(0.05)) {
        engine->Strike(random.Unit());
      }
      if (random.Chance(0.05)) {
        engine->PerformStrike(random.Unit());
      }
      if (random.Chance(0.02)) {
        engine->SnapSmoothing();
      }
      engine->Process(signal.left.data() + pos, stereo ? signal.right.data() + pos : nullptr, count, nullptr);
      pos += count;
    }
    EXPECT_EQ(allocations.Count(), 0u);

    int bad = 0;
    float loudest = 0.0f;
    for (int i = 0; i < kFrames; ++i) {
      for (const std::vector<float>* channel : {&signal.left, &signal.right}) {
        if (channel == &signal.right && !stereo) {
          continue;
        }
        const float v = (*channel)[static_cast<std::size_t>(i)];
        bad += std::isfinite(v) ? 0 : 1;
        loudest = std::max(loudest, std::fabs(v));
      }
    }
    EXPECT_EQ(bad, 0);
    EXPECT_LE(loudest, kOutputBound);
  }
}

// Non-finite input samples count as silence: a render with NaN and infinity bursts equals the render
// of the same input with zeros in their place, before, during and after the bursts.
TEST(EngineRobustness, NonFiniteInputCountsAsSilence) {
  const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
  for (int flavor = 0; flavor < fe::kFlavorCount; ++flavor) {
    SCOPED_TRACE(fe::kFlavorNames[static_cast<std::size_t>(flavor)]);
    fe_test::ParamValues values = fe_test::DefaultValues();
    values[fe::kParamFlavor] = flavor;
    values[fe::kParamMove] = 0.5;
    values[fe::kParamMix] = 0.6;
    fe_test::Stereo clean =
        fe_test::StereoNoise(fe_test::Seconds(0.1), static_cast<std::uint32_t>(flavor + 1));
    fe_test::Stereo poisoned = clean;
    for (std::size_t i = 1000; i < 1400; ++i) {
      clean.left[i] = 0.0f;
      poisoned.left[i] = specials[i % 3];
      if (i % 7 == 0) {
        clean.right[i] = 0.0f;
        poisoned.right[i] = specials[(i / 7) % 3];
      }
    }
    const fe_test::Stereo expected = fe_test::Render(*fe_test::PreparedEngine(values), clean);
    const fe_test::Stereo actual = fe_test::Render(*fe_test::PreparedEngine(values), poisoned);
    EXPECT_EQ(fe_test::MaxDifference(expected, actual), 0.0);
  }
}

} // namespace
