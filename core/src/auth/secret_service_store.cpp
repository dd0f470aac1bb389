#include <libsecret/secret.h>

#include <memory>
#include <optional>
#include <string>

#include "auth/bounded_worker.hpp"
#include "velmar_core/auth.hpp"

namespace velmar_core::auth {
namespace {

struct ErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

struct SecretFree {
  void operator()(gchar* s) const { secret_password_free(s); }
};
using SecretPtr = std::unique_ptr<gchar, SecretFree>;

// Items are matched by their attributes alone, so an item made by other
// tools (secret-tool store service … account tokens) is found as well.
const SecretSchema* token_schema() {
  static const SecretSchema schema = [] {
    SecretSchema s{};
    s.name = "ru.velmar.desktop.TokenPair";
    s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
    s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[2] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return &schema;
}

error::ApiError keychain(std::string description) {
  return error::Keychain{std::move(description)};
}

// The Secret Service over D-Bus. Every call goes through a BoundedWorker, so a
// missing, locked or silent service costs the caller at most the time limit.
// What one call on the worker found: the secret (for a read) or the failure.
struct Reply {
  std::optional<std::string> secret;
  std::optional<std::string> failure;
};

void take_error(GError* raw, Reply& reply) {
  ErrorPtr failure(raw);
  if (failure) {
    reply.failure = failure->message ? failure->message : "неизвестная ошибка";
  }
}

// The Secret Service over D-Bus. Every call goes through a BoundedWorker, so a
// missing, locked or silent service costs the caller at most the time limit.
class SecretServiceStore final : public CredentialStore {
 public:
  explicit SecretServiceStore(std::chrono::milliseconds time_limit) : worker_(time_limit) {}

  Result<std::optional<std::string>> read(const std::string& service,
                                          const std::string& account) override {
    auto reply = std::make_shared<Reply>();
    const auto outcome = worker_.run([reply, service, account](GCancellable* cancel) {
      GError* raw = nullptr;
      SecretPtr secret(secret_password_lookup_sync(token_schema(), cancel, &raw, "service",
                                                   service.c_str(), "account", account.c_str(),
                                                   nullptr));
      take_error(raw, *reply);
      if (secret) {
        reply->secret = secret.get();
      }
    });
    if (auto failed = failure(outcome, *reply)) {
      return std::unexpected(*failed);
    }
    return std::move(reply->secret);
  }

  Result<void> write(const std::string& service, const std::string& account,
                     const std::string& secret) override {
    auto reply = std::make_shared<Reply>();
    const auto outcome = worker_.run([reply, service, account, secret](GCancellable* cancel) {
      GError* raw = nullptr;
      secret_password_store_sync(token_schema(), SECRET_COLLECTION_DEFAULT, "Velmar: вход",
                                 secret.c_str(), cancel, &raw, "service", service.c_str(),
                                 "account", account.c_str(), nullptr);
      take_error(raw, *reply);
    });
    if (auto failed = failure(outcome, *reply)) {
      return std::unexpected(*failed);
    }
    return {};
  }

  Result<void> remove(const std::string& service, const std::string& account) override {
    auto reply = std::make_shared<Reply>();
    const auto outcome = worker_.run([reply, service, account](GCancellable* cancel) {
      GError* raw = nullptr;
      // FALSE without an error means there was no item: that is success.
      secret_password_clear_sync(token_schema(), cancel, &raw, "service", service.c_str(),
                                 "account", account.c_str(), nullptr);
      take_error(raw, *reply);
    });
    if (auto failed = failure(outcome, *reply)) {
      return std::unexpected(*failed);
    }
    return {};
  }

 private:
  static std::optional<error::ApiError> failure(BoundedWorker::Outcome outcome,
                                                const Reply& reply) {
    switch (outcome) {
      case BoundedWorker::Outcome::busy:
        return keychain("хранилище паролей занято зависшим вызовом");
      case BoundedWorker::Outcome::timed_out:
        return keychain("хранилище паролей не ответило вовремя");
      case BoundedWorker::Outcome::done:
        break;
    }
    if (reply.failure) {
      return keychain(*reply.failure);
    }
    return std::nullopt;
  }

  BoundedWorker worker_;
};

}  // namespace

std::shared_ptr<CredentialStore> secret_service_store(std::chrono::milliseconds time_limit) {
  return std::make_shared<SecretServiceStore>(time_limit);
}

}  // namespace velmar_core::auth
