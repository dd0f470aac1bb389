/*
 * A posted task goes into the mailbox of an idle worker, or into the queue when none is idle.
 * Workers look at the queue before going idle, so it is empty whenever idle_ is not.
 */
#include "bridge/task_pool.hpp"

namespace velmar_desktop_lib::bridge {

TaskPool::TaskPool(std::size_t workers) {
  slots_.reserve(workers);
  workers_.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) {
    Slot& slot = *slots_.emplace_back(std::make_unique<Slot>());
    workers_.emplace_back([this, &slot] { work(slot); });
  }
}

TaskPool::~TaskPool() {
  // Outlives the lock and the join, so that queued tasks are destroyed without the mutex held.
  std::deque<Task> dropped;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(queue_);
    for (const auto& slot : slots_) {
      slot->wake.notify_one();
    }
  }
  workers_.clear();  // joins
}

void TaskPool::post(Task task) {
  std::unique_lock lock(mutex_);
  if (stopping_) {
    return;
  }
  if (idle_.empty()) {
    queue_.push_back(std::move(task));
    return;
  }
  Slot& slot = *idle_.back();
  idle_.pop_back();
  slot.task.emplace(std::move(task));
  lock.unlock();
  slot.wake.notify_one();
}

void TaskPool::work(Slot& slot) {
  for (;;) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      if (!queue_.empty() && !stopping_) {
        task = std::move(queue_.front());
        queue_.pop_front();
      } else {
        idle_.push_back(&slot);
        // The condition is checked under the mutex, so a wake-up sent before the wait begins is
        // not lost.
        slot.wake.wait(lock, [&] { return stopping_ || slot.task.has_value(); });
        if (stopping_) {
          return;
        }
        task = std::move(*slot.task);
        slot.task.reset();
      }
    }
    task();
  }
}

}  // namespace velmar_desktop_lib::bridge
