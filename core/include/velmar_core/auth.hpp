#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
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
// in-memory one for tests. A call may wait as long as the store needs, for
// the user to answer an unlock prompt say, so it is never made on the main
// thread. A request on `stop` gives the call up for its caller at once; a
// call the store has begun may still run to its end, and later calls wait
// behind it.
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // nullopt: no such item.
  virtual Result<std::optional<std::string>> read(const std::string& service,
                                                  const std::string& account,
                                                  std::stop_token stop) = 0;
  // Creates or replaces the item.
  virtual Result<void> write(const std::string& service, const std::string& account,
                             const std::string& secret, std::stop_token stop) = 0;
  // A missing item counts as success; one that stays (a locked keyring the
  // user does not unlock) is a failure.
  virtual Result<void> remove(const std::string& service, const std::string& account,
                              std::stop_token stop) = 0;
};

// The Secret Service over D-Bus. Reaching the service may take at most
// `connect_limit` (a bus that never answers fails the call then); once it
// answers, a call waits as long as the service does, prompts included.
std::shared_ptr<CredentialStore> secret_service_store(
    std::chrono::milliseconds connect_limit = std::chrono::seconds(3));
std::shared_ptr<CredentialStore> memory_store();

// The stored sign-in: one item found by service = the application identifier
// and account = "tokens"; its secret is {"access":…,"refresh":…}.
class TokenStore {
 public:
  static constexpr const char* kAccount = "tokens";

  TokenStore(std::string service, std::shared_ptr<CredentialStore> backend);

  const std::string& service() const { return service_; }
  const std::shared_ptr<CredentialStore>& backend() const { return backend_; }

  // nullopt when there is no item or its secret is not a stored pair.
  Result<std::optional<Tokens>> load(std::stop_token stop = {}) const;
  Result<void> save(const Tokens& tokens, std::stop_token stop = {}) const;
  Result<void> clear(std::stop_token stop = {}) const;

 private:
  std::string service_;
  std::shared_ptr<CredentialStore> backend_;
};

}  // namespace velmar_core::auth
