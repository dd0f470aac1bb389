#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "velmar_core/error.hpp"

namespace velmar_core::auth {

using error::Result;

// The token pair as the program holds and stores it.
struct Tokens {
  std::string access;
  std::string refresh;
  bool operator==(const Tokens&) const = default;
};

// One secret of the OS credential store, addressed by service and account.
// Implementations: the Secret Service (Linux), later the Keychain (macOS); an
// in-memory one for tests. Calls may block, but never longer than the
// implementation's own time limit.
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // nullopt: no such item.
  virtual Result<std::optional<std::string>> read(const std::string& service,
                                                  const std::string& account) = 0;
  // Creates or replaces the item.
  virtual Result<void> write(const std::string& service, const std::string& account,
                             const std::string& secret) = 0;
  // A missing item counts as success.
  virtual Result<void> remove(const std::string& service, const std::string& account) = 0;
};

std::shared_ptr<CredentialStore> secret_service_store(
    std::chrono::milliseconds time_limit = std::chrono::seconds(3));
std::shared_ptr<CredentialStore> memory_store();

// The stored sign-in: one item found by service = the application identifier
// and account = "tokens"; its secret is {"access":…,"refresh":…}.
class TokenStore {
 public:
  static constexpr const char* kAccount = "tokens";

  TokenStore(std::string service, std::shared_ptr<CredentialStore> backend);

  const std::string& service() const { return service_; }

  // nullopt when there is no item or its secret is not a stored pair.
  Result<std::optional<Tokens>> load() const;
  Result<void> save(const Tokens& tokens) const;
  Result<void> clear() const;

 private:
  std::string service_;
  std::shared_ptr<CredentialStore> backend_;
};

}  // namespace velmar_core::auth
