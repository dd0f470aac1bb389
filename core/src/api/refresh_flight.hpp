#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "velmar_core/error.hpp"
#include "velmar_core/event_loop.hpp"

namespace velmar_core::api {

// Makes token refreshes single-flight: while one runs, every other caller
// waits for it and shares its outcome instead of spending the same refresh
// token again (servers that rotate refresh tokens revoke the whole family
// when an old one is reused). Callers on several loops (the main loop and
// the blocking calls' own) share one flight; each hears back on its own loop.
class RefreshFlight {
 public:
  using Done = std::move_only_function<void(error::Result<void>)>;

  // Joins the refresh in flight, if any. Otherwise asks `still_needed` (with
  // no refresh running, so its answer cannot go stale before `refresh`
  // starts) and starts `refresh` when it says so. `done` runs on `caller`'s
  // thread: at once when nothing was needed, else from its loop.
  void run(loop::EventLoop& caller, const std::function<bool()>& still_needed,
           std::move_only_function<void(Done)> refresh, Done done);

 private:
  struct Waiter {
    loop::EventLoop* loop;
    Done done;
  };

  std::mutex mutex_;
  bool running_ = false;
  std::vector<Waiter> waiting_;
};

}  // namespace velmar_core::api
