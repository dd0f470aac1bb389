#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "api/file_worker.hpp"
#include "api/refresh_flight.hpp"
#include "api/token_keeper.hpp"
#include "http/client.hpp"
#include "velmar_core/api.hpp"

namespace velmar_core::api {

// A sentence of the program's own as an error.
inline error::ApiError message(std::string text) {
  return error::Message{std::move(text)};
}

// One call in flight on one engine, touched only on that engine's thread.
// Cancelling stops the transfer running now and every later step.
struct Call {
  bool cancelled = false;
  http::Pending pending;
  // What else the call holds that must go with it (a download's file).
  std::move_only_function<void()> on_cancel;
  void cancel() {
    cancelled = true;
    pending.cancel();
    if (auto also = std::exchange(on_cancel, nullptr)) {
      also();
    }
  }
};

// What one call asks of a transfer besides the request itself.
struct Tracking {
  http::Track track = http::Track::none;
  Progress progress;
  http::BodySink body;  // empty: the body is collected whole
};

template <class T>
using Done = std::move_only_function<void(Result<T>)>;

// What an ApiClient holds. Only `pair` changes after construction.
struct ApiClient::Impl {
  Impl(std::string base_url, auth::TokenStore store, ClientOptions options);
  // Cancels the started calls still running, on the loop's thread.
  ~Impl();
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  std::string base_url;
  bool base_url_ok = false;
  http::Client http;
  // The engine of ClientOptions::loop, for the start_* calls.
  std::unique_ptr<http::Engine> engine;
  std::unordered_map<CallId, std::shared_ptr<Call>> started;  // loop thread only
  CallId next_call = 1;

  // Guards `pair` and `pair_changes`; held only to copy or swap them.
  mutable std::mutex pair_mutex;
  std::optional<auth::Tokens> pair;
  std::uint64_t pair_changes = 0;  // swaps since construction
  // Orders the changes handed to the keeper with the swaps that follow them,
  // so the stored item always ends up as the pair held in memory. Never
  // taken by readers of the pair.
  std::mutex persist_mutex;
  RefreshFlight refresh_flight;
  FileWorker files;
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

  // Runs `next` on `engine`'s thread once the stored pair has been read.
  void after_load(http::Engine& engine, std::move_only_function<void()> next);

  // The refresh itself: one POST with the held refresh token.
  void refresh_now(http::Engine& engine, Done<void> done);
  // What the refresh's answer means for the held pair.
  Result<void> adopt_refresh(const Result<http::Response>& answer, const std::string& sent_refresh);
  // What the sign-in's answer means: the new pair, or its refusal.
  Result<void> adopt_login(const Result<http::Response>& answer);

  // After a 401 on a request sent with `used_access`: nothing to do when the
  // pair has been replaced since, else the single-flight refresh.
  void refresh_after_401(http::Engine& engine, const std::string& used_access, Done<void> done);

  // base_url + path, or the refusal of an unsafe path or base URL.
  Result<std::string> url_for(std::string_view path) const;

  // Sends with the current access token; on 401 refreshes once and sends once
  // more. Fails with Unauthorized, before sending, when no pair is held once
  // the stored pair has been read.
  void send_authorized(http::Engine& engine, std::shared_ptr<Call> call, http::Request request,
                       Tracking tracking, Done<http::Response> done);

  // The calls themselves, on `engine`; `done` runs on its thread, never
  // inside the call.
  void request(http::Engine& engine, std::shared_ptr<Call> call, std::string_view method,
               std::string_view path, const std::optional<Json>& body, Done<Json> done);
  // A body-less GET through the offline store, when there is one.
  void read(http::Engine& engine, std::shared_ptr<Call> call, std::string_view path,
            Done<Reading> done);
  void upload(http::Engine& engine, std::shared_ptr<Call> call, std::string_view path,
              const std::filesystem::path& file_path, std::string_view field, Progress progress,
              Done<Json> done);
  void download(http::Engine& engine, std::shared_ptr<Call> call, std::string_view path,
                const std::filesystem::path& save_path, Progress progress, Done<void> done);
  void login(http::Engine& engine, std::string_view email, std::string_view password,
             Done<void> done);

  // Hands `outcome` to `done` from `engine`'s loop.
  template <class T>
  static void answer_later(http::Engine& engine, Done<T> done, Result<T> outcome) {
    engine.loop().post(
        [done = std::move(done), outcome = std::move(outcome)]() mutable { done(outcome); });
  }

  // Starts a call on the loop's engine and keeps it for cancel().
  template <class T, class Start>
  CallId start(Done<T> done, Start&& begin);
};

}  // namespace velmar_core::api
