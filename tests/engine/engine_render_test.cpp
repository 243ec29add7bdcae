#include "alloc_counter.h"
#include "engine/engine.h"
#include "tests/engine/support/engine_harness.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

std::vector<float> RenderStereoWith(const fe_test::ParamList& values, int frames = 2048) {
  fe::Engine engine;
  fe_test::PrepareWith(engine, 48000, 256, values);
  std::vector<float> left = fe_test::MonoNoise(frames, 11, 0.5f);
  std::vector<float> right = fe_test::MonoNoise(frames, 12, 0.5f);
  fe_test::RenderInPlace(engine, left, right, 256);
  left.insert(left.end(), right.begin(), right.end());
  return left;
}

// Values that clamp or round to the same setting, or that are not numbers at all, render alike.
TEST(EngineParams, ValuesThatMeanTheSameRenderTheSame) {
  struct Case {
    fe::ParamId id;
    double given;
    double meant;
  };
  const Case cases[] = {
      {fe::kParamFlavor, 2.5, 3},     {fe::kParamFlavor, 10.7, 10},   {fe::kParamFlavor, -1, 0},
      {fe::kParamFlavor, 6.4, 6},     {fe::kParamCutoff, 5, 20},      {fe::kParamOutput, 20, 12},
      {fe::kParamProcessing, 0.7, 1}, {fe::kParamProcessing, 0.5, 1}, {fe::kParamProcessing, 0.49, 0},
      {fe::kParamSource, 1.5, 2},     {fe::kParamSource, 0.4, 0},     {fe::kParamPerfXy, 0.5, 0},
      {fe::kParamPeak, 3, 1},         {fe::kParamMove, -9, -1},       {fe::kParamTwinCutoffA, 1e9, 20000},
      {fe::kParamCutoff, kNaN, 1200}, {fe::kParamPeak, kInf, 0.35},   {fe::kParamMix, -kInf, 1},
      {fe::kParamFlavor, kNaN, 0},    {fe::kParamSpeed, kNaN, 0.4},   {fe::kParamPerfKill, kNaN, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << fe::kParamSpecs[static_cast<std::size_t>(c.id)].name << " "
                                    << c.given);
    // TWIN values only sound with TWIN current; SOURCE needs some MOVE.
    const fe_test::ParamList base = {{fe::kParamMove, 0.5}};
    fe_test::ParamList given = base;
    fe_test::ParamList meant = base;
    if (c.id == fe::kParamTwinCutoffA) {
      given.emplace_back(fe::kParamFlavor, fe::kFlavorTwin);
      meant.emplace_back(fe::kParamFlavor, fe::kFlavorTwin);
    }
    given.emplace_back(c.id, c.given);
    meant.emplace_back(c.id, c.meant);
    EXPECT_EQ(RenderStereoWith(given), RenderStereoWith(meant));
  }
  // Sanity: the renders do depend on the values.
  EXPECT_NE(RenderStereoWith({{fe::kParamCutoff, 20}}), RenderStereoWith({{fe::kParamCutoff, 21}}));
}

// Cutting one block into calls of other sizes moves only where the dither values fall between channels
// and calls.
TEST(EngineRender, SplittingABlockChangesNothingBeyondTheDither) {
  // No envelope strikes: a strike acts from the first frame of its call, which depends on the cutting.
  const fe_test::ParamList values = {
      {fe::kParamMove, 0.7}, {fe::kParamPeak, 0.6}, {fe::kParamDrive, 0.5}, {fe::kParamPingSense, 0}};
  const std::vector<float> inputLeft = fe_test::MonoNoise(4096, 3, 0.5f);
  const std::vector<float> inputRight = fe_test::MonoNoise(4096, 4, 0.5f);
  for (const int flavor : {fe::kFlavorCream, fe::kFlavorTwin, fe::kFlavorGate}) {
    fe_test::ParamList withFlavor = values;
    withFlavor.emplace_back(fe::kParamFlavor, flavor);
    fe::Engine whole;
    fe_test::PrepareWith(whole, 48000, 4096, withFlavor);
    std::vector<float> wholeLeft = inputLeft;
    std::vector<float> wholeRight = inputRight;
    fe_test::RenderInPlace(whole, wholeLeft, wholeRight, 4096);
    for (const int callFrames : {1, 7, 64, 1000}) {
      fe::Engine split;
      fe_test::PrepareWith(split, 48000, 4096, withFlavor);
      std::vector<float> left = inputLeft;
      std::vector<float> right = inputRight;
      fe_test::RenderInPlace(split, left, right, callFrames);
      EXPECT_LT(fe_test::MaxAbsDifference(left, wholeLeft), 1e-4f) << flavor << " " << callFrames;
      EXPECT_LT(fe_test::MaxAbsDifference(right, wholeRight), 1e-4f) << flavor << " " << callFrames;
    }
  }
}

// Mono calls keep the left channel exactly as a stereo run with a silent right channel would, and the
// right channel restarts clean when stereo resumes instead of replaying what it held before.
TEST(EngineRender, MonoThenStereoRestartsTheRightChannelClean) {
  const fe_test::ParamList values = {{fe::kParamPeak, 0.7}};
  fe::Engine mono;
  fe::Engine stereo;
  fe_test::PrepareWith(mono, 48000, 256, values);
  fe_test::PrepareWith(stereo, 48000, 256, values);

  // A loud right channel leaves the right filter ringing.
  std::vector<float> left = fe_test::MonoNoise(512, 5, 0.3f);
  std::vector<float> right = fe_test::MonoNoise(512, 6, 0.9f);
  std::vector<float> left2 = left;
  std::vector<float> right2 = right;
  fe_test::RenderInPlace(mono, left, right, 256);
  fe_test::RenderInPlace(stereo, left2, right2, 256);

  // Then 4800 frames mono in one engine, stereo with a silent right channel in the other.
  std::vector<float> monoLeft = fe_test::MonoNoise(4800, 7, 0.3f);
  std::vector<float> stereoLeft = monoLeft;
  std::vector<float> silentRight(4800, 0.0f);
  std::vector<float> none;
  fe_test::RenderInPlace(mono, monoLeft, none, 256);
  fe_test::RenderInPlace(stereo, stereoLeft, silentRight, 256);
  EXPECT_EQ(monoLeft, stereoLeft);

  std::vector<float> backLeft = fe_test::MonoNoise(2048, 8, 0.3f);
  std::vector<float> backRight = fe_test::MonoNoise(2048, 9, 0.3f);
  std::vector<float> backLeft2 = backLeft;
  std::vector<float> backRight2 = backRight;
  fe_test::RenderInPlace(mono, backLeft, backRight, 256);
  fe_test::RenderInPlace(stereo, backLeft2, backRight2, 256);
  EXPECT_EQ(backLeft, backLeft2);
  EXPECT_LT(fe_test::MaxAbsDifference(backRight, backRight2), 1e-3f);
}

// SnapSmoothing moves the smoothed cutoff to its target at once instead of gliding for milliseconds.
TEST(EngineRender, SnapSmoothingJumpsTheCutoff) {
  const fe_test::ParamList low = {{fe::kParamCutoff, 200}, {fe::kParamPingSense, 0}};
  const fe_test::ParamList high = {{fe::kParamCutoff, 5000}, {fe::kParamPingSense, 0}};
  fe::Engine snapped;
  fe::Engine glided;
  fe::Engine target;
  fe_test::PrepareWith(snapped, 48000, 256, low);
  fe_test::PrepareWith(glided, 48000, 256, low);
  fe_test::PrepareWith(target, 48000, 256, high);
  std::vector<float> none;
  for (fe::Engine* engine : {&snapped, &glided, &target}) {
    std::vector<float> silence(1024, 0.0f);
    fe_test::RenderInPlace(*engine, silence, none, 256);
  }
  snapped.SetParam(fe::kParamCutoff, 5000);
  glided.SetParam(fe::kParamCutoff, 5000);
  snapped.SnapSmoothing();

  const std::vector<float> burst = fe_test::MonoNoise(480, 10, 0.5f);
  std::vector<float> a = burst;
  std::vector<float> b = burst;
  std::vector<float> c = burst;
  fe_test::RenderInPlace(snapped, a, none, 256);
  fe_test::RenderInPlace(glided, b, none, 256);
  fe_test::RenderInPlace(target, c, none, 256);
  EXPECT_LT(fe_test::MaxAbsDifference(a, c), 1e-3f);
  EXPECT_GT(fe_test::MaxAbsDifference(b, c), 0.05f);
}

// Processing, parameter changes, notes, strikes, flavor and quality changes all run without allocating.
TEST(EngineRender, NothingAllocatesAfterPrepare) {
  fe::Engine engine;
  fe_test::PrepareWith(engine, 48000, 512, {{fe::kParamSource, fe::kSourcePlay}, {fe::kParamMove, 0.5}});
  std::vector<float> left = fe_test::MonoNoise(512, 1, 0.5f);
  std::vector<float> right = fe_test::MonoNoise(512, 2, 0.5f);

  fe_test::AllocationCounter counter;
  for (int round = 0; round < 2 * fe::kFlavorCount; ++round) {
    for (int id = 0; id < fe::kParamCount; ++id) {
      if (id != fe::kParamPing && id != fe::kParamPerfStrike) {
        engine.SetParam(id, fe::kParamSpecs[static_cast<std::size_t>(id)].defaultValue);
      }
    }
    engine.SetParam(fe::kParamFlavor, round % fe::kFlavorCount);
    engine.SetParam(fe::kParamProcessing, round % 3 == 0 ? 0 : 1);
    engine.SetParam(fe::kParamPerfWah, round % 2);
    engine.SetParam(fe::kParamPing, round % 2);
    engine.SetTempo(128);
    engine.NoteOn(60 + round, 0.8);
    engine.Process(left.data(), right.data(), 512, nullptr);
    engine.Strike(0.5);
    engine.PerformStrike(0.7);
    engine.SnapSmoothing();
    engine.NoteOff(60 + round);
    engine.Process(left.data(), round % 2 == 0 ? nullptr : right.data(), 300, nullptr);
  }
  engine.Reset();
  engine.Process(left.data(), right.data(), 512, nullptr);
  EXPECT_EQ(counter.Count(), 0u);
}

} // namespace
