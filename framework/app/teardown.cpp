/*
 * Runs a step on a detached thread and waits at most the limit for it to finish.
 */
#include "framework/app/teardown.h"

#include <future>
#include <memory>
#include <thread>

namespace iplug {

bool RunWithTimeLimit(std::function<void()> step, std::chrono::milliseconds limit) {
  // Shared so that the promise outlives this call when the wait times out and the thread is still
  // running.
  auto finished = std::make_shared<std::promise<void>>();
  std::future<void> done = finished->get_future();
  std::thread([step = std::move(step), finished] {
    step();
    finished->set_value();
  }).detach();
  return done.wait_for(limit) == std::future_status::ready;
}

} // namespace iplug
