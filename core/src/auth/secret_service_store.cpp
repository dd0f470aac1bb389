#include <libsecret/secret.h>

#include <memory>
#include <mutex>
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

struct ObjectUnref {
  void operator()(gpointer o) const { g_object_unref(o); }
};
using ServicePtr = std::unique_ptr<SecretService, ObjectUnref>;

struct ValueUnref {
  void operator()(SecretValue* v) const { secret_value_unref(v); }
};
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;

struct ItemsFree {
  void operator()(GList* l) const { g_list_free_full(l, g_object_unref); }
};
using Items = std::unique_ptr<GList, ItemsFree>;

struct TableUnref {
  void operator()(GHashTable* t) const { g_hash_table_unref(t); }
};
using Attributes = std::unique_ptr<GHashTable, TableUnref>;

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

Attributes attributes(const std::string& service, const std::string& account) {
  return Attributes(secret_attributes_build(token_schema(), "service", service.c_str(), "account",
                                            account.c_str(), nullptr));
}

error::ApiError keychain(std::string description, bool busy = false) {
  return error::Keychain{.description = std::move(description), .busy = busy};
}

// What one call on the worker found: the service, the secret (for a read)
// or the failure. Shared with the worker, which may outlive the caller.
struct Reply {
  std::shared_ptr<SecretService> service;
  std::optional<std::string> secret;
  std::optional<std::string> failure;
};

void take_error(GError* raw, Reply& reply) {
  ErrorPtr failure(raw);
  if (failure) {
    reply.failure = failure->message ? failure->message : "неизвестная ошибка";
  }
}

// Calls run on a BoundedWorker in two steps. Reaching the service has a time
// limit: a bus that never answers must not hold the sign-in for good. The
// call itself has none, because the service may show the user a prompt to
// unlock the keyring; the caller's stop token gives it up, and it runs on to
// its end all the same (the worker never cancels a call for a caller).
class SecretServiceStore final : public CredentialStore {
 public:
  explicit SecretServiceStore(std::chrono::milliseconds connect_limit)
      : connect_limit_(connect_limit) {}

  Result<std::optional<std::string>> read(const std::string& service, const std::string& account,
                                          std::stop_token stop) override {
    auto reply = call(
        [service, account](SecretService* secrets, GCancellable* cancel, Reply& out) {
          GError* raw = nullptr;
          ValuePtr value(secret_service_lookup_sync(
              secrets, token_schema(), attributes(service, account).get(), cancel, &raw));
          take_error(raw, out);
          const gchar* text = value ? secret_value_get_text(value.get()) : nullptr;
          if (text != nullptr) {
            out.secret = text;
          } else if (value) {
            out.secret = "";  // a secret that is not text is no stored pair
          }
        },
        std::move(stop));
    if (!reply) {
      return std::unexpected(reply.error());
    }
    return std::move((*reply)->secret);
  }

  Result<void> write(const std::string& service, const std::string& account,
                     const std::string& secret, std::stop_token stop) override {
    auto reply = call(
        [service, account, secret](SecretService* secrets, GCancellable* cancel, Reply& out) {
          GError* raw = nullptr;
          ValuePtr value(secret_value_new(secret.c_str(), -1, "text/plain"));
          secret_service_store_sync(secrets, token_schema(), attributes(service, account).get(),
                                    SECRET_COLLECTION_DEFAULT, "Velmar: вход", value.get(), cancel,
                                    &raw);
          take_error(raw, out);
        },
        std::move(stop));
    if (!reply) {
      return std::unexpected(reply.error());
    }
    return {};
  }

  Result<void> remove(const std::string& service, const std::string& account,
                      std::stop_token stop) override {
    auto reply = call(
        [service, account](SecretService* secrets, GCancellable* cancel, Reply& out) {
          delete_items(secrets, attributes(service, account).get(), cancel, out);
        },
        std::move(stop));
    if (!reply) {
      return std::unexpected(reply.error());
    }
    return {};
  }

 private:
  using Step = std::function<void(SecretService*, GCancellable*, Reply&)>;

  Result<std::shared_ptr<Reply>> call(Step step, std::stop_token stop) {
    auto service = connect(stop);
    if (!service) {
      return std::unexpected(service.error());
    }
    auto reply = std::make_shared<Reply>();
    const auto outcome =
        worker_.run([reply, service = *service, step = std::move(step)](
                        GCancellable* cancel) { step(service.get(), cancel, *reply); },
                    std::nullopt, stop);
    if (auto failed = failure(outcome, *reply)) {
      return std::unexpected(*failed);
    }
    return reply;
  }

  Result<std::shared_ptr<SecretService>> connect(const std::stop_token& stop) {
    {
      std::lock_guard lock(mutex_);
      if (service_) {
        return service_;
      }
    }
    auto reply = std::make_shared<Reply>();
    const auto outcome = worker_.run(
        [reply](GCancellable* cancel) {
          GError* raw = nullptr;
          SecretService* service =
              secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, cancel, &raw);
          take_error(raw, *reply);
          if (service != nullptr) {
            reply->service = std::shared_ptr<SecretService>(service, ObjectUnref{});
          }
        },
        connect_limit_, stop);
    if (auto failed = failure(outcome, *reply)) {
      return std::unexpected(*failed);
    }
    if (!reply->service) {
      return std::unexpected(keychain("хранилище паролей недоступно"));
    }
    std::lock_guard lock(mutex_);
    service_ = reply->service;
    return service_;
  }

  // Deletes every matching item, locked ones included. Clearing would skip
  // the locked ones and call that success, so a sign-out made while the
  // keyring is locked would leave the pair for the next start. The search
  // unlocks what it finds, which may prompt the user; an item that stays
  // locked is a failure.
  static void delete_items(SecretService* secrets, GHashTable* attributes, GCancellable* cancel,
                           Reply& out) {
    GError* raw = nullptr;
    const Items items(secret_service_search_sync(
        secrets, token_schema(), attributes,
        static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK), cancel, &raw));
    take_error(raw, out);
    if (out.failure) {
      return;
    }
    bool locked = false;
    for (GList* node = items.get(); node != nullptr; node = node->next) {
      auto* item = static_cast<SecretItem*>(node->data);
      if (secret_item_get_locked(item)) {
        locked = true;
        continue;
      }
      if (!secret_item_delete_sync(item, cancel, &raw)) {
        take_error(raw, out);
        if (!out.failure) {
          out.failure = "запись не удалена";
        }
        return;
      }
    }
    if (locked) {
      out.failure = "хранилище паролей заперто, запись не удалена";
    }
  }

  static std::optional<error::ApiError> failure(BoundedWorker::Outcome outcome,
                                                const Reply& reply) {
    switch (outcome) {
      case BoundedWorker::Outcome::busy:
        return keychain("хранилище паролей занято предыдущим вызовом", true);
      case BoundedWorker::Outcome::timed_out:
        return keychain("хранилище паролей не ответило вовремя");
      case BoundedWorker::Outcome::stopped:
        return keychain("вызов хранилища паролей отменён");
      case BoundedWorker::Outcome::done:
        break;
    }
    if (reply.failure) {
      return keychain(*reply.failure);
    }
    return std::nullopt;
  }

  std::chrono::milliseconds connect_limit_;
  std::mutex mutex_;
  std::shared_ptr<SecretService> service_;
  BoundedWorker worker_;
};

}  // namespace

std::shared_ptr<CredentialStore> secret_service_store(std::chrono::milliseconds connect_limit) {
  return std::make_shared<SecretServiceStore>(connect_limit);
}

}  // namespace velmar_core::auth
