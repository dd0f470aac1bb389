#pragma once

#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace velmar_core::auth {

// Runs calls that may block (D-Bus) one after another on its own thread. A
// caller waits until its call is done, until its time limit (if it gives one)
// or until its stop token is triggered; a call given up on is cancelled and
// abandoned. While an abandoned call is still stuck, new calls fail at once
// instead of queueing behind it, and calls abandoned before they started
// never run, so a late write can never overtake a newer one.
class BoundedWorker {
 public:
  enum class Outcome { done, timed_out, stopped, busy };

  BoundedWorker();
  ~BoundedWorker();
  BoundedWorker(const BoundedWorker&) = delete;
  BoundedWorker& operator=(const BoundedWorker&) = delete;

  // `call` must keep what it writes alive by itself: once given up on it may
  // still run to its end.
  Outcome run(std::function<void(GCancellable*)> call,
              std::optional<std::chrono::milliseconds> time_limit, std::stop_token stop);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace velmar_core::auth
