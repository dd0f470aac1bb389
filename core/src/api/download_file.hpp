#pragma once

#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "api/file_io.hpp"
#include "api/file_worker.hpp"
#include "http/client.hpp"
#include "velmar_core/event_loop.hpp"

namespace velmar_core::api {

// The file a download streams into. Chunks are taken on the loop as they
// arrive and written on the file worker in that order, into an AtomicFile
// beside the target that settle() syncs and renames once the body is whole.
// At most kMaxHeld bytes wait in memory: beyond that take() says `full`,
// the transfer pauses, and `resume` is posted to the loop once the worker
// has caught up. The file is created with the first chunk, so nothing is
// made for an answer that is refused; abandoned, it is removed.
class DownloadFile : public std::enable_shared_from_this<DownloadFile> {
 public:
  static constexpr std::size_t kMaxHeld = std::size_t{1} << 20;

  // How a download's file ended, for settle()'s caller.
  struct Outcome {
    enum class Kind { saved, write_failed, abandoned } kind = Kind::saved;
    std::string os_text;  // for write_failed
  };

  DownloadFile(FileWorker& worker, loop::EventLoop& loop, std::filesystem::path target,
               std::function<void()> resume);
  DownloadFile(const DownloadFile&) = delete;
  DownloadFile& operator=(const DownloadFile&) = delete;

  // Loop thread: queues a chunk of the body.
  http::Taken take(std::string_view bytes);

  // Loop thread, once the transfer has ended on a 2xx: with the body whole,
  // writes what is left, syncs and renames; otherwise removes the file. A
  // write that failed earlier wins either way. `then` runs on the loop.
  void settle(bool body_whole, std::move_only_function<void(Outcome)> then);

  // Any time: nothing more is written and the file goes, unless settle()
  // has already begun the rename.
  void abandon();
  // The same, and `then` runs on the loop once the temporary file is gone:
  // a failed download is answered only when nothing of it is left.
  void abandon_then(std::move_only_function<void()> then);

 private:
  // Worker thread: writes every queued chunk; false once the file failed or
  // was abandoned.
  bool drain();
  // Worker thread: what settle() reports.
  Outcome finish(bool body_whole);
  void fail(std::string os_text);  // worker thread, mutex held
  void drop_file();                // worker thread

  FileWorker& worker_;
  loop::EventLoop& loop_;
  std::filesystem::path target_;
  std::function<void()> resume_;

  mutable std::mutex mutex_;
  std::deque<std::string> queue_;
  std::size_t held_ = 0;
  bool draining_ = false;  // a drain job is queued or running
  bool paused_ = false;    // take() said `full` and resume is owed
  bool abandoned_ = false;
  bool committing_ = false;
  std::optional<std::string> failure_;

  std::optional<AtomicFile> file_;  // worker thread only
};

}  // namespace velmar_core::api
