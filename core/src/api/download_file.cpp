#include "api/download_file.hpp"

#include <algorithm>
#include <cerrno>
#include <new>
#include <system_error>
#include <utility>

namespace velmar_core::api {
namespace {

// Chunks of the body are gathered up to this size before they are written:
// fewer, larger writes than libcurl's buffers would make.
constexpr std::size_t kChunk = std::size_t{256} << 10;

}  // namespace

DownloadFile::DownloadFile(FileWorker& worker, loop::EventLoop& loop, std::filesystem::path target,
                           std::function<void()> resume)
    : worker_(worker), loop_(loop), target_(std::move(target)), resume_(std::move(resume)) {}

http::Taken DownloadFile::take(std::string_view bytes) {
  std::unique_lock lock(mutex_);
  if (failure_ || abandoned_) {
    return http::Taken::failed;
  }
  if (held_ > 0 && held_ + bytes.size() > kMaxHeld) {
    paused_ = true;
    return http::Taken::full;
  }
  try {
    if (queue_.empty() || queue_.back().size() + bytes.size() > kChunk) {
      queue_.emplace_back().reserve(std::max(kChunk, bytes.size()));
    }
    queue_.back().append(bytes);
  } catch (const std::bad_alloc&) {
    failure_ = std::system_category().message(ENOMEM);
    return http::Taken::failed;
  }
  held_ += bytes.size();
  if (!draining_) {
    draining_ = true;
    lock.unlock();
    worker_.post([self = shared_from_this()] { self->drain(); });
  }
  return http::Taken::all;
}

bool DownloadFile::drain() {
  std::unique_lock lock(mutex_);
  while (!queue_.empty() && !abandoned_ && !failure_) {
    const std::string chunk = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    std::optional<std::string> failed;
    if (!file_) {
      if (auto made = AtomicFile::create(target_)) {
        file_.emplace(std::move(*made));
      } else {
        failed = std::move(made.error());
      }
    }
    if (!failed) {
      if (auto written = file_->write(chunk); !written) {
        failed = std::move(written.error());
      }
    }
    lock.lock();
    held_ -= chunk.size();
    if (failed) {
      fail(std::move(*failed));
    } else if (paused_ && held_ <= kMaxHeld / 2) {
      paused_ = false;
      loop_.post(resume_);
    }
  }
  draining_ = false;
  const bool ok = !abandoned_ && !failure_;
  if (!ok) {
    queue_.clear();
    held_ = 0;
  }
  lock.unlock();
  if (!ok) {
    drop_file();
  }
  return ok;
}

void DownloadFile::fail(std::string os_text) {
  failure_ = std::move(os_text);
  queue_.clear();
  held_ = 0;
  // A paused transfer hears of the failure only when it asks again.
  if (paused_) {
    paused_ = false;
    loop_.post(resume_);
  }
}

void DownloadFile::drop_file() {
  file_.reset();
}

void DownloadFile::settle(bool body_whole, std::move_only_function<void(Outcome)> then) {
  worker_.post([self = shared_from_this(), body_whole, then = std::move(then)]() mutable {
    Outcome outcome = self->finish(body_whole);
    self->loop_.post([then = std::move(then), outcome = std::move(outcome)]() mutable {
      then(std::move(outcome));
    });
  });
}

DownloadFile::Outcome DownloadFile::finish(bool body_whole) {
  if (!body_whole) {
    std::lock_guard lock(mutex_);
    abandoned_ = true;
  }
  const bool written = drain();
  std::optional<Outcome> ended;
  {
    std::lock_guard lock(mutex_);
    if (failure_) {
      ended = Outcome{.kind = Outcome::Kind::write_failed, .os_text = *failure_};
    } else if (!written) {
      ended = Outcome{.kind = Outcome::Kind::abandoned, .os_text = {}};
    } else {
      // From here a late abandon() leaves the file to be saved.
      committing_ = true;
    }
  }
  if (ended) {
    drop_file();  // before the answer, which is reported as nothing left
    return std::move(*ended);
  }
  // An empty body has made no file yet: it is saved as an empty file.
  if (!file_) {
    auto made = AtomicFile::create(target_);
    if (!made) {
      return {.kind = Outcome::Kind::write_failed, .os_text = std::move(made.error())};
    }
    file_.emplace(std::move(*made));
  }
  auto committed = file_->commit();
  drop_file();
  if (!committed) {
    return {.kind = Outcome::Kind::write_failed, .os_text = std::move(committed.error())};
  }
  return {};
}

void DownloadFile::abandon() {
  {
    std::lock_guard lock(mutex_);
    if (abandoned_ || committing_) {
      return;
    }
    abandoned_ = true;
    paused_ = false;
    queue_.clear();
    held_ = 0;
  }
  worker_.post([self = shared_from_this()] { self->drop_file(); });
}

void DownloadFile::abandon_then(std::move_only_function<void()> then) {
  abandon();
  // The worker runs its jobs in order: the file is dropped by now, whether
  // this abandon() or an earlier one asked for it.
  worker_.post([self = shared_from_this(), then = std::move(then)]() mutable {
    self->loop_.post(std::move(then));
  });
}

}  // namespace velmar_core::api
