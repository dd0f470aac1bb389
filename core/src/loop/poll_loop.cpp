/*
 * Implements an event loop over poll(2) for descriptors, one-shot timers and posted tasks. Each
 * turn of run_until rebuilds the poll set, sleeps until something is due, then serves ready
 * watches, due timers and posted tasks in that order. Posted tasks go through a mutex-guarded
 * queue and an eventfd that wakes the sleeper, so they may come from other threads. Watches and
 * timers have no lock and belong to the loop's thread.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <vector>

#include "velmar_core/event_loop.hpp"

namespace velmar_core::loop {

using Clock = std::chrono::steady_clock;

struct PollLoop::State {
  struct Watch {
    int fd;
    bool read;
    bool write;
    Ready ready;
  };
  struct Timer {
    Clock::time_point due;
    std::function<void()> fire;
  };

  int wake_fd = -1;  // eventfd: a task was posted from another thread
  // Watches and timers draw from one counter. It starts at 1, as run_until uses 0 to fill the wake
  // descriptor's slot.
  std::uint64_t next_id = 1;
  std::map<WatchId, Watch> watches;
  std::map<TimerId, Timer> timers;

  std::mutex posted_mutex;
  std::vector<std::move_only_function<void()>> posted;

  void run_posted() {
    std::vector<std::move_only_function<void()>> batch;
    {
      std::lock_guard lock(posted_mutex);
      // Swapping the queue out lets tasks run without the lock, so a task may itself post. What it
      // posts runs in the next turn.
      batch.swap(posted);
    }
    for (auto& task : batch) {
      task();
    }
  }

  void run_due_timers() {
    const auto now = Clock::now();
    // Ids are gathered first because a callback may add or erase timers, which would upset a walk
    // over the map. A timer started by a callback waits for a later pass.
    std::vector<TimerId> due;
    for (const auto& [id, timer] : timers) {
      if (timer.due <= now) {
        due.push_back(id);
      }
    }
    for (const TimerId id : due) {
      // A timer fired earlier in this pass may have stopped this one.
      const auto found = timers.find(id);
      if (found != timers.end()) {
        // Erased before the call, so the callback may start a new timer or stop its own id
        // harmlessly.
        auto fire = std::move(found->second.fire);
        timers.erase(found);
        fire();
      }
    }
  }

  int poll_timeout() const {
    if (timers.empty()) {
      return -1;
    }
    const auto next =
        std::ranges::min_element(timers, {}, [](const auto& entry) { return entry.second.due; });
    // Rounded up, so 0.4 ms left waits 1 ms instead of spinning on zero timeouts. An overdue timer
    // gives a negative count, clamped to 0.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(next->second.due - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
  }
};

PollLoop::PollLoop() : state_(std::make_unique<State>()) {
  state_->wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

PollLoop::~PollLoop() {
  if (state_->wake_fd >= 0) {
    ::close(state_->wake_fd);
  }
}

EventLoop::WatchId PollLoop::watch(int fd, bool read, bool write, Ready ready) {
  const WatchId id = state_->next_id++;
  state_->watches.emplace(id, State::Watch{fd, read, write, std::move(ready)});
  return id;
}

void PollLoop::unwatch(WatchId id) {
  state_->watches.erase(id);
}

EventLoop::TimerId PollLoop::start_timer(std::chrono::milliseconds after,
                                         std::function<void()> fire) {
  const TimerId id = state_->next_id++;
  state_->timers.emplace(id, State::Timer{Clock::now() + after, std::move(fire)});
  return id;
}

void PollLoop::stop_timer(TimerId id) {
  state_->timers.erase(id);
}

void PollLoop::post(std::move_only_function<void()> task) {
  {
    std::lock_guard lock(state_->posted_mutex);
    state_->posted.push_back(std::move(task));
  }
  const std::uint64_t one = 1;
  // Several writes before the loop reads add up in the counter and cause a single wake-up, which
  // is enough since run_posted takes the whole queue.
  static_cast<void>(::write(state_->wake_fd, &one, sizeof one));
}

void PollLoop::run_until(const std::function<bool()>& done) {
  State& s = *state_;
  std::vector<pollfd> fds;
  std::vector<WatchId> ids;
  while (!done()) {
    // `fds` and `ids` run in parallel, with the wake descriptor at index 0 and watches from 1.
    fds.assign(1, pollfd{s.wake_fd, POLLIN, 0});
    ids.assign(1, 0);
    for (const auto& [id, w] : s.watches) {
      const short events = static_cast<short>((w.read ? POLLIN : 0) | (w.write ? POLLOUT : 0));
      fds.push_back(pollfd{w.fd, events, 0});
      ids.push_back(id);
    }
    const int ready = ::poll(fds.data(), fds.size(), s.poll_timeout());
    if (ready < 0 && errno != EINTR) {
      return;  // only EFAULT or ENOMEM: nothing the loop could wait on
    }
    if (ready > 0 && (fds[0].revents & POLLIN) != 0) {
      // Reading resets the counter; left alone, it would make every later poll return at once.
      std::uint64_t count = 0;
      static_cast<void>(::read(s.wake_fd, &count, sizeof count));
    }
    for (std::size_t i = 1; ready > 0 && i < fds.size(); ++i) {
      if (fds[i].revents == 0) {
        continue;
      }
      // An earlier callback of this pass may have removed the watch.
      const auto found = s.watches.find(ids[i]);
      if (found == s.watches.end()) {
        continue;
      }
      // An error or hang-up is reported as both readable and writable, so the owner finds out
      // whichever direction it waits for.
      const bool broken = (fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
      const Ready callback = found->second.ready;  // the watch may go during the call
      callback(broken || (fds[i].revents & POLLIN) != 0, broken || (fds[i].revents & POLLOUT) != 0);
    }
    s.run_due_timers();
    s.run_posted();
  }
}

}  // namespace velmar_core::loop
