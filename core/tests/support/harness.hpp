#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "support/test_certs.hpp"
#include "velmar_core/api.hpp"
#include "velmar_core/auth.hpp"

namespace velmar_test {

inline constexpr const char* kService = "ru.velmar.desktop.test";

// A nothing-listens address: connections are refused at once.
inline constexpr const char* kDeadServer = "https://127.0.0.1:1";

inline velmar_core::api::ClientOptions trusting_test_ca() {
  velmar_core::api::ClientOptions options;
  options.ca_file = test_certs().ca_file;
  return options;
}

// An ApiClient over `backend` whose stored item holds `start` before the
// client is made, as after an earlier run.
struct Harness {
  std::shared_ptr<velmar_core::auth::CredentialStore> backend;
  std::unique_ptr<velmar_core::api::ApiClient> client;

  velmar_core::auth::TokenStore store() const { return {kService, backend}; }
  // The pair in the credential store once the client's changes reached it
  // (nullopt: no item or no pair).
  std::optional<velmar_core::auth::Tokens> stored() const {
    EXPECT_TRUE(client->flush_store(std::chrono::seconds(10)));
    auto loaded = store().load();
    return loaded ? *loaded : std::nullopt;
  }
};

inline Harness make_harness(
    const std::string& base_url,
    std::optional<velmar_core::auth::Tokens> start = velmar_core::auth::Tokens{"a1", "r1"},
    std::shared_ptr<velmar_core::auth::CredentialStore> backend = velmar_core::auth::memory_store(),
    velmar_core::api::ClientOptions options = trusting_test_ca()) {
  velmar_core::auth::TokenStore store(kService, backend);
  if (start) {
    static_cast<void>(store.save(*start));
  }
  auto client =
      std::make_unique<velmar_core::api::ApiClient>(base_url, std::move(store), std::move(options));
  EXPECT_TRUE(client->flush_store(std::chrono::seconds(10)));  // the stored pair has been read
  return {backend, std::move(client)};
}

}  // namespace velmar_test
