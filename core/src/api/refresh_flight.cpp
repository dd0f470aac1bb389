/*
 * A caller joins the queue, gets its answer at once, or starts the refresh itself; the completion
 * empties the queue and posts one outcome to each waiter's loop.
 */
#include "api/refresh_flight.hpp"

namespace velmar_core::api {

void RefreshFlight::run(loop::EventLoop& caller, const std::function<bool()>& still_needed,
                        std::move_only_function<void(Done)> refresh, Done done) {
  {
    std::unique_lock lock(mutex_);
    if (running_) {
      waiting_.push_back({&caller, std::move(done)});
      return;
    }
    if (!still_needed()) {
      // Released first: `done` may call run() again, and the mutex is not recursive.
      lock.unlock();
      return done({});
    }
    running_ = true;
    waiting_.push_back({&caller, std::move(done)});
  }
  // The refresh stores the new pair before the waiters are released below.
  refresh([this](error::Result<void> outcome) {
    std::vector<Waiter> waiters;
    {
      std::lock_guard lock(mutex_);
      waiters.swap(waiting_);
      running_ = false;
    }
    for (Waiter& waiter : waiters) {
      waiter.loop->post([done = std::move(waiter.done), outcome]() mutable { done(outcome); });
    }
  });
}

}  // namespace velmar_core::api
