#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace velmar_desktop_lib::bridge {

// Fixed set of worker threads running posted tasks in any order. Safe to post
// from any thread. Destruction drops tasks not yet started and waits for the
// running ones.
//
// A task goes to the worker that went idle last: its stack and caches are
// still warm, and a page that sends one request at a time keeps one thread
// busy instead of waking each sleeper in turn.
class TaskPool {
 public:
  using Task = std::move_only_function<void()>;

  explicit TaskPool(std::size_t workers);
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  void post(Task task);
  std::size_t size() const { return workers_.size(); }

 private:
  // One worker's mailbox, guarded by the pool's mutex.
  struct Slot {
    std::condition_variable wake;
    std::optional<Task> task;
  };

  void work(Slot& slot);

  std::mutex mutex_;
  std::deque<Task> queue_;   // tasks no idle worker could take yet
  std::vector<Slot*> idle_;  // idle workers, the most recent last
  bool stopping_ = false;
  std::vector<std::unique_ptr<Slot>> slots_;
  std::vector<std::jthread> workers_;  // last member: joined first
};

}  // namespace velmar_desktop_lib::bridge
