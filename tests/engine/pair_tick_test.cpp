// A flavor that steps a stereo pair in lanes must give each channel exactly what its scalar Tick gives:
// the stereo renderer takes the lane path, the mono renderer and the fading pair the scalar one.

#include "engine/engine.h"
#include "engine/flavors/all_flavors.h"
#include "engine/lanes.h"
#include "engine/params.h"
#include "tests/engine/support/engine_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

template <class F>
class PairTick : public ::testing::Test {};

TYPED_TEST_SUITE(PairTick, fe_test::AllFlavorTypes);

std::uint64_t Bits(double x) {
  return std::bit_cast<std::uint64_t>(x);
}

// Random settings for every parameter within its range, and random members, the same for all instances.
template <class F>
void Randomise(std::mt19937& random, F* const (&instances)[4]) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int id = 0; id < fe::kParamCount; ++id) {
    const fe::ParamSpec& spec = fe::kParamSpecs[static_cast<std::size_t>(id)];
    const double value = spec.min + (spec.max - spec.min) * unit(random);
    for (F* instance : instances) {
      instance->SetParam(id, value);
    }
  }
  const double cutoffHz = 20.0 * std::pow(1000.0, unit(random));
  const double peak = unit(random) < 0.3 ? 1.0 : unit(random);
  const double type = unit(random);
  for (F* instance : instances) {
    instance->cutoff = cutoffHz;
    instance->peak = peak;
    instance->type = type;
  }
}

// Inputs from silence and denormal-range values to far past the shapers' limits, different per channel.
double Input(std::mt19937& random, int sample) {
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  switch ((sample / 500) % 4) {
  case 0:
    return 0.5 * unit(random);
  case 1:
    return 6.0 * unit(random);
  case 2:
    return 1e-300 * unit(random);
  default:
    return sample % 700 < 20 ? 0.0 : 0.05 * unit(random);
  }
}

TYPED_TEST(PairTick, EachLaneEqualsTheScalarTickBitForBit) {
  using F = TypeParam;
  if constexpr (!fe::kTicksInPairs<F>) {
    GTEST_SKIP() << "this flavor steps its channels one at a time";
  } else {
    struct Scenario {
      double rateHz;
      int controlInterval;
      std::uint32_t seed;
    };
    for (const Scenario scenario : {Scenario{96000, 8, 1}, Scenario{192000, 2, 2}, Scenario{88200, 8, 3}}) {
      SCOPED_TRACE(scenario.seed);
      F left;
      F right;
      F scalarLeft;
      F scalarRight;
      F* const instances[4] = {&left, &right, &scalarLeft, &scalarRight};
      std::mt19937 random(scenario.seed);
      for (int i = 0; i < 4; ++i) {
        F& instance = *instances[i];
        instance.SetChannel(i % 2);
        instance.rate = scenario.rateHz;
        instance.controlInterval = scenario.controlInterval;
        instance.OnSampleRateChanged();
        instance.OnControlIntervalChanged();
      }
      Randomise(random, instances);
      for (F* instance : instances) {
        instance->Reset();
      }

      std::uniform_real_distribution<double> unit(0.0, 1.0);
      int counter = 0;
      for (int sample = 0; sample < 6000; ++sample) {
        if (counter == 0) {
          if (unit(random) < 0.1) {
            Randomise(random, instances);
          }
          if (unit(random) < 0.05) {
            const double amount = unit(random);
            for (F* instance : instances) {
              instance->Strike(amount);
            }
          }
          for (F* instance : instances) {
            instance->Update();
          }
        }
        counter = (counter + 1) % scenario.controlInterval;

        const double xLeft = Input(random, sample);
        const double xRight = Input(random, sample);
        const double expectedLeft = scalarLeft.Tick(scalarLeft.Shape(xLeft));
        const double expectedRight = scalarRight.Tick(scalarRight.Shape(xRight));
        const fe::Lanes y =
            F::TickPair(left, right, fe::ShapeOfPair(left, right, fe::Lanes::Of(xLeft, xRight)));
        ASSERT_EQ(Bits(y.Left()), Bits(expectedLeft)) << "left, sample " << sample;
        ASSERT_EQ(Bits(y.Right()), Bits(expectedRight)) << "right, sample " << sample;
      }
    }
  }
}

// Renders in calls of 512 frames (right may be empty for mono); TWIN TYPE A and B move halfway.
void RenderMovingTwinTypes(fe::Engine& engine, std::vector<float>& left, std::vector<float>& right) {
  const int frames = static_cast<int>(left.size());
  for (int pos = 0; pos < frames; pos += 512) {
    if (pos == frames / 2) {
      engine.SetParam(fe::kParamTwinTypeA, 0.1);
      engine.SetParam(fe::kParamTwinTypeB, 0.9);
    }
    const int n = std::min(512, frames - pos);
    engine.Process(left.data() + pos, right.empty() ? nullptr : right.data() + pos, n, nullptr);
  }
}

// Through the whole engine: a stereo call's left channel (lane path) equals a mono call on the same input
// (scalar path), which shares its dither and modulation, for every flavor at both qualities. TWIN runs in
// dual mode with spread, and its types change halfway, so the renderer hands each oversampled sample a
// moving TYPE A and B.
TEST(PairTickEngine, StereoLeftChannelEqualsMonoRender) {
  for (int flavor = 0; flavor < fe::kFlavorCount; ++flavor) {
    for (const double processing : {0.0, 1.0}) {
      SCOPED_TRACE(testing::Message() << "flavor " << flavor << " processing " << processing);
      const fe_test::ParamList values = {{fe::kParamFlavor, flavor},   {fe::kParamProcessing, processing},
                                         {fe::kParamPeak, 0.9},        {fe::kParamDrive, 0.7},
                                         {fe::kParamType, 0.3},        {fe::kParamSource, 1},
                                         {fe::kParamMove, 0.6},        {fe::kParamCutoff, 500},
                                         {fe::kParamTwinDual, 1},      {fe::kParamStereoSpread, 0.6},
                                         {fe::kParamTwinBalance, 0.3}, {fe::kParamTwinTypeA, 0.8}};
      const std::vector<float> input = fe_test::MonoNoise(4096, 5, 0.8f);

      fe::Engine mono;
      fe_test::PrepareWith(mono, 48000, 512, values);
      std::vector<float> monoOut = input;
      std::vector<float> none;
      RenderMovingTwinTypes(mono, monoOut, none);

      fe::Engine stereo;
      fe_test::PrepareWith(stereo, 48000, 512, values);
      std::vector<float> left = input;
      std::vector<float> right = input;
      RenderMovingTwinTypes(stereo, left, right);

      for (std::size_t i = 0; i < input.size(); ++i) {
        ASSERT_EQ(std::bit_cast<std::uint32_t>(left[i]), std::bit_cast<std::uint32_t>(monoOut[i])) << i;
      }
    }
  }
}

} // namespace
