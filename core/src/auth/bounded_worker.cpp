/*
 * Runs blocking calls in turn on a detached thread that shares its State with the owner. run()
 * queues a Job and waits; serve() takes jobs from the front, runs each without the mutex and
 * reports back through the flags in the Job. One condition variable serves both directions, so
 * every wait tests its own predicate and every change notifies all waiters.
 */
#include "auth/bounded_worker.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <stop_token>
#include <thread>

namespace velmar_core::auth {
namespace {

struct CancellableUnref {
  void operator()(GCancellable* c) const { g_object_unref(c); }
};

struct Job {
  std::function<void(GCancellable*)> call;
  std::unique_ptr<GCancellable, CancellableUnref> cancellable{g_cancellable_new()};
  bool started = false;
  bool done = false;
};

}  // namespace

struct BoundedWorker::State {
  std::mutex mutex;
  std::condition_variable_any changed;
  std::deque<std::shared_ptr<Job>> queue;
  std::shared_ptr<Job> running;
  bool stopping = false;

  void serve() {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return stopping || !queue.empty(); });
      // The wait ends with an empty queue only when stopping is set.
      if (queue.empty()) {
        return;
      }
      running = std::move(queue.front());
      queue.pop_front();
      running->started = true;
      // `running` is for the destructor to read under the mutex; this copy is what the unlocked
      // call uses.
      const auto job = running;
      lock.unlock();
      job->call(job->cancellable.get());
      lock.lock();
      job->done = true;
      running.reset();
      changed.notify_all();
    }
  }
};

BoundedWorker::BoundedWorker() : state_(std::make_shared<State>()) {
  // The thread owns the state too, so it may outlive this object while a
  // call is stuck; it ends on its own once the queue is empty.
  std::thread([state = state_] { state->serve(); }).detach();
}

BoundedWorker::~BoundedWorker() {
  std::shared_ptr<Job> running;
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    state_->queue.clear();
    running = state_->running;
  }
  state_->changed.notify_all();
  // Outside the lock: cancelling runs the call's handlers on this thread.
  if (running) {
    g_cancellable_cancel(running->cancellable.get());
  }
}

BoundedWorker::Outcome BoundedWorker::run(std::function<void(GCancellable*)> call,
                                          std::optional<std::chrono::milliseconds> time_limit,
                                          std::stop_token stop) {
  std::unique_lock lock(state_->mutex);
  auto job = std::make_shared<Job>();
  job->call = std::move(call);
  state_->queue.push_back(job);
  state_->changed.notify_all();
  const auto done = [&] { return job->done; };
  const bool finished = time_limit ? state_->changed.wait_for(lock, stop, *time_limit, done)
                                   : state_->changed.wait(lock, stop, done);
  // The wait returns the predicate's last value, so a finished call counts as done even if the
  // stop or the limit came too.
  if (finished) {
    return Outcome::done;
  }
  if (stop.stop_requested()) {
    // Finds nothing when the job has begun, since serve() has already popped it.
    std::erase(state_->queue, job);
    return Outcome::stopped;
  }
  // With a 100 ms limit, a job still queued at 100 ms is busy and is withdrawn; one begun at 60 ms
  // and still running is timed_out.
  if (!job->started) {
    std::erase(state_->queue, job);
    return Outcome::busy;
  }
  return Outcome::timed_out;
}

}  // namespace velmar_core::auth
