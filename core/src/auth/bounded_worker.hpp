#pragma once

#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <memory>

namespace velmar_core::auth {

// Runs calls that may block (D-Bus) one after another on its own thread and
// gives each caller at most `time_limit`. A call that runs out of time is
// cancelled and abandoned; while it is still stuck, new calls fail at once
// instead of queueing behind it. Calls abandoned before they started never
// run, so a late write can never overtake a newer one.
class BoundedWorker {
 public:
  enum class Outcome { done, timed_out, busy };

  explicit BoundedWorker(std::chrono::milliseconds time_limit);
  ~BoundedWorker();
  BoundedWorker(const BoundedWorker&) = delete;
  BoundedWorker& operator=(const BoundedWorker&) = delete;

  // `call` must keep what it writes alive by itself: after a time-out it may
  // still run to its end.
  Outcome run(std::function<void(GCancellable*)> call);

 private:
  struct State;
  std::chrono::milliseconds time_limit_;
  std::shared_ptr<State> state_;
};

}  // namespace velmar_core::auth
