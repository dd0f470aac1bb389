#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "velmar_core/auth.hpp"

namespace velmar_test {

// A credential store over `inner` that takes its time, as a keyring waiting
// for the user to answer its unlock prompt does. Like the Secret Service
// store, it runs one call at a time on a thread of its own: each call waits
// `delay` first (a write may wait until release_writes()), then reaches
// `inner`. A stop request gives the call up for its caller, who gets a
// failure at once; a call that has begun still runs to its end, and one that
// has not begun never runs.
class SlowStore final : public velmar_core::auth::CredentialStore {
 public:
  using Result = velmar_core::error::Result<void>;

  SlowStore(std::chrono::milliseconds delay, std::shared_ptr<CredentialStore> inner)
      : delay_(delay), inner_(std::move(inner)), thread_([this] { serve(); }) {}

  ~SlowStore() override {
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  SlowStore(const SlowStore&) = delete;
  SlowStore& operator=(const SlowStore&) = delete;

  // Writes wait until release_writes(), as for a prompt nobody answers yet.
  std::atomic<bool> writes_hang = false;
  // Writes whose caller gave them up.
  std::atomic<int> stopped_writes = 0;
  // Writes that reached `inner`, in order: the secret, or "" for a removal.
  std::vector<std::string> written() const {
    std::lock_guard lock(mutex_);
    return written_;
  }

  // Lets the waiting writes go on, as when the user answers the prompt.
  void release_writes() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    changed_.notify_all();
  }

  velmar_core::error::Result<std::optional<std::string>> read(const std::string& service,
                                                              const std::string& account,
                                                              std::stop_token stop) override {
    return call<std::optional<std::string>>(
        false, stop, [this, service, account] { return inner_->read(service, account, {}); });
  }
  Result write(const std::string& service, const std::string& account, const std::string& secret,
               std::stop_token stop) override {
    auto result = call<void>(writes_hang.load(), stop, [this, service, account, secret] {
      note(secret);
      return inner_->write(service, account, secret, {});
    });
    if (!result && stop.stop_requested()) {
      ++stopped_writes;
    }
    return result;
  }
  Result remove(const std::string& service, const std::string& account,
                std::stop_token stop) override {
    auto result = call<void>(writes_hang.load(), stop, [this, service, account] {
      note("");
      return inner_->remove(service, account, {});
    });
    if (!result && stop.stop_requested()) {
      ++stopped_writes;
    }
    return result;
  }

 private:
  struct Job {
    std::function<void()> work;
    bool started = false;
    bool done = false;
  };

  template <class Value>
  velmar_core::error::Result<Value> call(bool hang, const std::stop_token& stop,
                                         std::function<velmar_core::error::Result<Value>()> work) {
    // Shared with the job, which may outlive this call.
    auto outcome = std::make_shared<std::optional<velmar_core::error::Result<Value>>>();
    auto job = std::make_shared<Job>();
    job->work = [this, hang, outcome, work = std::move(work)] {
      pause(hang);
      *outcome = work();
    };
    std::unique_lock lock(mutex_);
    queue_.push_back(job);
    changed_.notify_all();
    changed_.wait(lock, stop, [&] { return job->done; });
    if (job->done) {
      return std::move(**outcome);
    }
    std::erase(queue_, job);  // not begun: it never runs
    return std::unexpected(velmar_core::error::ApiError(velmar_core::error::Keychain{"stopped"}));
  }

  void serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return closing_ || !queue_.empty(); });
      if (queue_.empty()) {
        return;
      }
      const auto job = queue_.front();
      queue_.pop_front();
      job->started = true;
      lock.unlock();
      job->work();
      lock.lock();
      job->done = true;
      changed_.notify_all();
    }
  }

  void pause(bool hang) {
    std::unique_lock lock(mutex_);
    if (hang) {
      changed_.wait(lock, [&] { return released_ || closing_; });
    } else {
      changed_.wait_for(lock, delay_, [&] { return closing_; });
    }
  }

  void note(const std::string& secret) {
    std::lock_guard lock(mutex_);
    written_.push_back(secret);
  }

  std::chrono::milliseconds delay_;
  std::shared_ptr<CredentialStore> inner_;
  mutable std::mutex mutex_;
  std::condition_variable_any changed_;
  std::deque<std::shared_ptr<Job>> queue_;
  std::vector<std::string> written_;
  bool released_ = false;
  bool closing_ = false;
  std::thread thread_;  // last: it uses the members above
};

}  // namespace velmar_test
