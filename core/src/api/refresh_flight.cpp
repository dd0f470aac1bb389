#include "api/refresh_flight.hpp"

namespace velmar_core::api {

error::Result<void> RefreshFlight::run(const std::function<bool()>& still_needed,
                                       const std::function<error::Result<void>()>& refresh) {
  std::unique_lock lock(mutex_);
  if (running_) {
    const std::uint64_t mine = completed_ + 1;
    finished_.wait(lock, [&] { return completed_ >= mine; });
    return *last_;
  }
  if (!still_needed()) {
    return {};
  }
  running_ = true;
  lock.unlock();
  // The refresh stores the new pair before the waiters are released below.
  auto outcome = refresh();
  lock.lock();
  last_ = outcome;
  ++completed_;
  running_ = false;
  finished_.notify_all();
  return outcome;
}

}  // namespace velmar_core::api
