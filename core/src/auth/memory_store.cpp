/*
 * Keeps secrets in a map keyed by the service and account pair, holding one mutex for the whole of
 * each operation. The stop tokens are ignored and no operation returns an error. Callers get
 * copies, so a later write does not change what was read.
 */
#include <map>
#include <mutex>
#include <utility>

#include "velmar_core/auth.hpp"

namespace velmar_core::auth {
namespace {

// Holds secrets for the life of the process only; for tests.
class MemoryStore final : public CredentialStore {
 public:
  Result<std::optional<std::string>> read(const std::string& service,
                                          const std::string& account, std::stop_token) override {
    std::lock_guard lock(mutex_);
    const auto it = items_.find({service, account});
    if (it == items_.end()) {
      // A missing item is a success with an empty optional, not a failure.
      return std::optional<std::string>();
    }
    return std::optional<std::string>(it->second);
  }

  Result<void> write(const std::string& service, const std::string& account,
                     const std::string& secret, std::stop_token) override {
    std::lock_guard lock(mutex_);
    items_[{service, account}] = secret;
    return {};
  }

  Result<void> remove(const std::string& service, const std::string& account,
                      std::stop_token) override {
    std::lock_guard lock(mutex_);
    // Erasing an absent key does nothing, so a second remove succeeds too.
    items_.erase({service, account});
    return {};
  }

 private:
  std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, std::string> items_;
};

}  // namespace

std::shared_ptr<CredentialStore> memory_store() {
  return std::make_shared<MemoryStore>();
}

}  // namespace velmar_core::auth
