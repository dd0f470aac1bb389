#include "bridge/task_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <thread>
#include <vector>

namespace velmar_desktop_lib::bridge {
namespace {

using namespace std::chrono_literals;

TEST(TaskPool, RunsEveryTaskPostedFromManyThreadsEvenWhenAllWorkersAreBusy) {
  constexpr int kPosters = 4;
  constexpr int kEach = 100;
  constexpr int kTotal = kPosters * kEach + 3;
  std::atomic<int> ran{0};
  std::promise<void> all_ran;
  const auto count = [&] {
    if (++ran == kTotal) {
      all_ran.set_value();
    }
  };
  {
    TaskPool pool(3);
    // Hold every worker so the rest of the tasks have to wait their turn.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    for (int i = 0; i < 3; ++i) {
      pool.post([released, &count] {
        released.wait();
        count();
      });
    }
    {
      std::vector<std::jthread> posters;
      for (int p = 0; p < kPosters; ++p) {
        posters.emplace_back([&] {
          for (int i = 0; i < kEach; ++i) {
            pool.post(count);
          }
        });
      }
    }
    release.set_value();
    ASSERT_EQ(all_ran.get_future().wait_for(10s), std::future_status::ready);
  }
  EXPECT_EQ(ran, kTotal);
}

// One request at a time should keep going to the worker that just finished,
// whose caches are warm, instead of waking every sleeper in turn.
TEST(TaskPool, OneTaskAtATimeStaysOnTheWorkerThatWentIdleLast) {
  TaskPool pool(8);
  std::set<std::thread::id> threads;
  for (int i = 0; i < 24; ++i) {
    std::promise<std::thread::id> ran;
    pool.post([&ran] { ran.set_value(std::this_thread::get_id()); });
    threads.insert(ran.get_future().get());
    std::this_thread::sleep_for(20ms);  // lets the worker go back to waiting
  }
  // A busy machine may now and then hand a task on before the worker is
  // back; rotating through the pool would show all eight.
  EXPECT_LE(threads.size(), 4u);
}

}  // namespace
}  // namespace velmar_desktop_lib::bridge
