#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

#include "velmar_core/auth.hpp"

namespace velmar_test {

// A credential store over `inner` that takes its time, as a keyring waiting
// for the user to answer its unlock prompt does: each call waits `delay`
// (writes may wait until stopped), and a stop request fails the call early.
class SlowStore final : public velmar_core::auth::CredentialStore {
 public:
  using Result = velmar_core::error::Result<void>;

  SlowStore(std::chrono::milliseconds delay, std::shared_ptr<CredentialStore> inner)
      : delay_(delay), inner_(std::move(inner)) {}

  // Writes wait until they are stopped.
  bool writes_hang = false;

  velmar_core::error::Result<std::optional<std::string>> read(const std::string& service,
                                                              const std::string& account,
                                                              std::stop_token stop) override {
    if (!wait(stop, false)) {
      return std::unexpected(stopped());
    }
    return inner_->read(service, account, stop);
  }
  Result write(const std::string& service, const std::string& account, const std::string& secret,
               std::stop_token stop) override {
    if (!wait(stop, writes_hang)) {
      ++stopped_writes;
      return std::unexpected(stopped());
    }
    return inner_->write(service, account, secret, stop);
  }
  Result remove(const std::string& service, const std::string& account,
                std::stop_token stop) override {
    if (!wait(stop, false)) {
      return std::unexpected(stopped());
    }
    return inner_->remove(service, account, stop);
  }

  int stopped_writes = 0;

 private:
  static velmar_core::error::ApiError stopped() {
    return velmar_core::error::Keychain{"stopped"};
  }
  // False when stopped first.
  bool wait(const std::stop_token& stop, bool forever) {
    std::unique_lock lock(mutex_);
    const auto never = [] { return false; };
    if (forever) {
      changed_.wait(lock, stop, never);
    } else {
      changed_.wait_for(lock, stop, delay_, never);
    }
    return !stop.stop_requested();
  }

  std::chrono::milliseconds delay_;
  std::shared_ptr<CredentialStore> inner_;
  std::mutex mutex_;
  std::condition_variable_any changed_;
};

}  // namespace velmar_test
