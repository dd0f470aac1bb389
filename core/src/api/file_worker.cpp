/*
 * Holds posted jobs in a queue under a mutex and runs them in posting order on one thread, which
 * sleeps while the queue is empty.
 */
#include "api/file_worker.hpp"

namespace velmar_core::api {

FileWorker::~FileWorker() {
  if (thread_.joinable()) {
    thread_.request_stop();
    thread_.join();
  }
}

void FileWorker::post(std::move_only_function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    if (!thread_.joinable()) {
      thread_ = std::jthread([this](const std::stop_token& stop) { serve(stop); });
    }
  }
  wake_.notify_one();
}

void FileWorker::serve(const std::stop_token& stop) {
  std::unique_lock lock(mutex_);
  while (wake_.wait(lock, stop, [&] { return !jobs_.empty(); })) {
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    // Unlocked while the job runs, so that job can itself call post().
    lock.unlock();
    job();
    lock.lock();
  }
}

}  // namespace velmar_core::api
