#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "api/refresh_flight.hpp"
#include "api/token_keeper.hpp"
#include "http/client.hpp"
#include "velmar_core/api.hpp"

namespace velmar_core::api {

// A sentence of the program's own as an error.
inline error::ApiError message(std::string text) {
  return error::Message{std::move(text)};
}

// What an ApiClient holds. Only `pair` changes after construction.
struct ApiClient::Impl {
  Impl(std::string base_url, auth::TokenStore store, ClientOptions options);

  std::string base_url;
  bool base_url_ok = false;
  http::Client http;

  // Guards `pair` and `pair_changes`; held only to copy or swap them.
  mutable std::mutex pair_mutex;
  std::optional<auth::Tokens> pair;
  std::uint64_t pair_changes = 0;  // swaps since construction
  // Orders the changes handed to the keeper with the swaps that follow them,
  // so the stored item always ends up as the pair held in memory. Never
  // taken by readers of the pair.
  std::mutex persist_mutex;
  RefreshFlight refresh_flight;
  // The last good GET answers; null when the client keeps none.
  std::unique_ptr<offline::OfflineStore> offline;
  // Last: its thread calls back into the members above, and it is gone
  // before they are.
  TokenKeeper keeper;

  // The pair read at start, unless the pair has been replaced since.
  void adopt_loaded(std::optional<auth::Tokens> loaded);

  std::optional<auth::Tokens> current_pair() const;

  // Hands `next` to the keeper to store and swaps it in. With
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
  // more. Fails with Unauthorized, before sending, when no pair is held once
  // the stored pair has been read.
  Result<http::Response> send_authorized(http::Request request);
};

// A GET sent by `send`, through the offline store when there is one.
Result<Reading> read_through(offline::OfflineStore* store, std::string_view path,
                             const std::function<Result<http::Response>()>& send);

}  // namespace velmar_core::api
