// The standalone program's idle work on the headless loop's virtual clock: the audio starts once, and then
// the loop wakes for the idle work only when another thread asks for it.
#include "framework/app/app_idle.h"

#include <gtest/gtest.h>
#include <thread>

#include "framework/platform/headless.h"

namespace {

using namespace std::chrono_literals;

TEST(AppIdle, StartsTheAudioOnceThenWakesOnlyWhenAsked) {
  platform::HeadlessSystem sys;
  platform::WakeSignal wake;
  int starts = 0;
  int wakes = 0;
  iplug::AppIdle idle(sys.Loop(), wake, {[&] { ++starts; }, [&] { ++wakes; }});

  sys.Loop().AdvanceBy(10s);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(wakes, 0) << "ten idle seconds, nothing asked: the idle work never ran";

  // The audio thread or JACK's shutdown callback asks, twice before the loop turns: one turn of work.
  std::thread([&] {
    wake.Send();
    wake.Send();
  }).join();
  sys.Loop().RunPending();
  EXPECT_EQ(wakes, 1);
  sys.Loop().AdvanceBy(10s);
  EXPECT_EQ(wakes, 1);
  EXPECT_EQ(starts, 1);
}

} // namespace
