// The worker that runs credential-store calls: a call its caller gave up on
// runs on to its end and holds back the next one, which then runs; only the
// worker's end cancels a call.
#include "auth/bounded_worker.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <optional>
#include <thread>

namespace {

using namespace std::chrono_literals;
using velmar_core::auth::BoundedWorker;
using Outcome = BoundedWorker::Outcome;

// What a call saw; shared with the worker, which may outlive the test's frame.
struct Trace {
  std::promise<void> started;
  std::promise<void> given_up;  // set by the test once the caller has returned
  std::atomic<bool> finished = false;
  std::atomic<bool> cancelled = false;
};

// A call that goes on for 200 ms after its caller gave it up, ignoring its
// cancellable, as a libsecret call waiting on an unlock prompt does.
std::function<void(GCancellable*)> ignores_cancellation(const std::shared_ptr<Trace>& trace) {
  return [trace](GCancellable* cancel) {
    trace->started.set_value();
    trace->given_up.get_future().wait();
    std::this_thread::sleep_for(200ms);
    trace->cancelled = g_cancellable_is_cancelled(cancel);
    trace->finished = true;
  };
}

TEST(BoundedWorker, ACallGivenUpRunsOnAndTheNextOneWaitsForIt) {
  struct Case {
    const char* name;
    std::optional<std::chrono::milliseconds> time_limit;
    bool stop;
    Outcome given_up;
  };
  for (const auto& c : {Case{"stopped", std::nullopt, true, Outcome::stopped},
                        Case{"out of time", 500ms, false, Outcome::timed_out}}) {
    SCOPED_TRACE(c.name);
    BoundedWorker worker;
    const auto first = std::make_shared<Trace>();
    auto started = first->started.get_future();
    std::stop_source stop;
    auto caller = std::async(std::launch::async, [&] {
      return worker.run(ignores_cancellation(first), c.time_limit, stop.get_token());
    });
    started.wait();
    if (c.stop) {
      stop.request_stop();
    }
    EXPECT_EQ(caller.get(), c.given_up);
    first->given_up.set_value();

    bool first_done_before = false;
    EXPECT_EQ(
        worker.run([&](GCancellable*) { first_done_before = first->finished; }, std::nullopt, {}),
        Outcome::done);
    EXPECT_TRUE(first_done_before);
    EXPECT_FALSE(first->cancelled);
  }
}

// A call given up before it began never runs, so it cannot overtake a newer
// one; with a time limit, that is a busy worker.
TEST(BoundedWorker, ACallGivenUpBeforeItBeganNeverRuns) {
  BoundedWorker worker;
  const auto first = std::make_shared<Trace>();
  auto started = first->started.get_future();
  auto running = std::async(std::launch::async, [&] {
    return worker.run(ignores_cancellation(first), std::nullopt, {});
  });
  started.wait();

  const auto ran = std::make_shared<std::atomic<int>>(0);
  const auto count = [ran](GCancellable*) { ++*ran; };
  std::stop_source stop;
  auto stopped = std::async(std::launch::async,
                            [&] { return worker.run(count, std::nullopt, stop.get_token()); });
  std::this_thread::sleep_for(20ms);
  stop.request_stop();
  EXPECT_EQ(stopped.get(), Outcome::stopped);
  EXPECT_EQ(worker.run(count, 20ms, {}), Outcome::busy);

  first->given_up.set_value();
  EXPECT_EQ(running.get(), Outcome::done);
  EXPECT_EQ(worker.run([](GCancellable*) {}, std::nullopt, {}), Outcome::done);
  EXPECT_EQ(ran->load(), 0);
}

TEST(BoundedWorker, ItsEndCancelsTheCallInProgress) {
  const auto seen = std::make_shared<std::promise<bool>>();
  const auto started = std::make_shared<std::promise<void>>();
  auto cancelled = seen->get_future();
  {
    BoundedWorker worker;
    std::stop_source stop;
    auto caller = std::async(std::launch::async, [&] {
      return worker.run(
          [seen, started](GCancellable* cancel) {
            started->set_value();
            const auto until = std::chrono::steady_clock::now() + 5s;
            while (!g_cancellable_is_cancelled(cancel) &&
                   std::chrono::steady_clock::now() < until) {
              std::this_thread::sleep_for(1ms);
            }
            seen->set_value(g_cancellable_is_cancelled(cancel));
          },
          std::nullopt, stop.get_token());
    });
    started->get_future().wait();
    stop.request_stop();
    EXPECT_EQ(caller.get(), Outcome::stopped);
    EXPECT_EQ(cancelled.wait_for(100ms), std::future_status::timeout);  // giving up is no cancel
  }
  ASSERT_EQ(cancelled.wait_for(5s), std::future_status::ready);
  EXPECT_TRUE(cancelled.get());
}

}  // namespace
