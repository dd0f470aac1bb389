#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace velmar_core::api {

// Runs file work that may wait on the disk (writing and syncing a
// download) one job after another on a thread of its own, so no loop waits
// for it. The thread starts with the first job. Destruction drops the jobs
// not yet begun and waits for the one in progress.
class FileWorker {
 public:
  FileWorker() = default;
  ~FileWorker();
  FileWorker(const FileWorker&) = delete;
  FileWorker& operator=(const FileWorker&) = delete;

  void post(std::move_only_function<void()> job);

 private:
  void serve(const std::stop_token& stop);

  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::deque<std::move_only_function<void()>> jobs_;
  std::jthread thread_;  // last: joined before the queue goes
};

}  // namespace velmar_core::api
