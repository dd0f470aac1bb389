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
// or until its stop token is triggered. A call given up on before it began
// never runs, so a late write can never overtake a newer one; one that has
// begun runs on to its end, and the calls after it wait their turn. Calls are
// cancelled only when the worker itself goes: cancelling a libsecret call
// that waits on an unlock prompt can leave it unreturned for good.
class BoundedWorker {
 public:
  // busy: the time limit passed before the call began, since an earlier call
  // still held the worker; the call did not run.
  enum class Outcome { done, timed_out, stopped, busy };

  BoundedWorker();
  // Cancels the call in progress and drops those still waiting.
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
