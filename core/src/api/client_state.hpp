#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "api/refresh_flight.hpp"
#include "http/client.hpp"
#include "velmar_core/api.hpp"

namespace velmar_core::api {

// What an ApiClient holds. Only `pair` changes after construction.
struct ApiClient::Impl {
  Impl(std::string base_url, auth::TokenStore store, ClientOptions options);

  std::string base_url;
  bool base_url_ok = false;
  auth::TokenStore store;
  http::Client http;

  // Guards `pair`; held only to copy or swap it.
  mutable std::mutex pair_mutex;
  std::optional<auth::Tokens> pair;
  // Orders credential store writes with the swaps that follow them, so the
  // stored item always ends up as the pair held in memory. Never taken by
  // readers of the pair.
  std::mutex persist_mutex;
  RefreshFlight refresh_flight;

  std::optional<auth::Tokens> current_pair() const;

  // Stores `next` (dropping a store failure) and then swaps it in. With
  // `only_if_refresh`, does nothing unless the held pair still carries that
  // refresh token. True when the pair was replaced.
  bool replace_pair(const std::optional<auth::Tokens>& next,
                    const std::optional<std::string>& only_if_refresh = std::nullopt);

  // The refresh itself: one POST with the held refresh token.
  Result<void> refresh_now();

  // After a 401 on a request sent with `used_access`: nothing to do when the
  // pair has been replaced since, else the single-flight refresh.
  Result<void> refresh_after_401(const std::string& used_access);

  // base_url + path, or the refusal of an unsafe path or base URL.
  Result<std::string> url_for(std::string_view path) const;

  // Sends with the current access token; on 401 refreshes once and sends once
  // more. Fails with Unauthorized, before sending, when no pair is held.
  Result<http::Response> send_authorized(http::Request request);
};

}  // namespace velmar_core::api
