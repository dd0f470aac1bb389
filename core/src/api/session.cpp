/*
 * Signs in, refreshes and drops the token pair. login and refresh_now each post JSON without a
 * bearer token and hand the answer to adopt_login or adopt_refresh, which judge it by status and
 * put new tokens in place through replace_pair. That function passes a change to the keeper first
 * and then swaps the pair in memory. Refreshes caused by a 401 and those asked for through
 * ApiClient::refresh meet in refresh_flight, so they share one run. The public login and refresh
 * block while the same code runs on a local engine.
 */
#include "api/client_state.hpp"
#include "api/request_target.hpp"
#include "api/response.hpp"
#include "velmar_core/models.hpp"

namespace velmar_core::api {
namespace {

constexpr const char* kDeviceId = "desktop";

// The server's refusal of the refresh token itself: the session is over.
bool refuses_refresh_token(long status) {
  return status == 400 || status == 401 || status == 403;
}

}  // namespace

// With `only_if_refresh` the change goes through only while that refresh token is still held;
// false means that another change came first. Without it the new pair replaces whatever is there.
bool ApiClient::Impl::replace_pair(const std::optional<auth::Tokens>& next,
                                   const std::optional<std::string>& only_if_refresh) {
  // Held from the comparison to the swap, so no other replacement slips in between and the keeper
  // receives changes in the same order as `pair` takes them.
  std::lock_guard order(persist_mutex);
  if (only_if_refresh) {
    const auto held = current_pair();
    if (!held || held->refresh != *only_if_refresh) {
      return false;
    }
  }
  // Stored off this thread; a failing credential store never fails the
  // caller: the pair lives on in memory for this run.
  keeper.keep(next);
  if (!next && offline) {
    offline->sign_out();
  }
  // Covers just the swap, so readers such as access_token() do not wait for the keeper or for
  // `offline`.
  std::lock_guard lock(pair_mutex);
  pair = next;
  ++pair_changes;
  return true;
}

void ApiClient::Impl::refresh_now(http::Engine& engine, Done<void> done) {
  after_load(engine, [this, &engine, done = std::move(done)]() mutable {
    // Read inside the callback rather than when refresh_now is called, so the pair sent is the one
    // held once loading is over.
    const auto held = current_pair();
    if (!held) {
      return done(std::unexpected(error::ApiError(error::Unauthorized{})));
    }
    // Kept beside the body because adopt_refresh compares it with the pair held when the answer
    // arrives.
    std::string sent_refresh = held->refresh;
    auto body = std::make_shared<const std::string>(
        Json{{"refreshToken", sent_refresh}, {"deviceId", kDeviceId}}.dump());
    // The refresh is never cancelled: other requests may be waiting on it.
    static_cast<void>(
        http.start(engine,
                   {.method = "POST",
                    .url = base_url + "/api/v1/auth/refresh",
                    .bearer = std::nullopt,
                    .json_body = std::move(body),
                    .file_part = nullptr},
                   http::Redirects::none,
                   {.done =
                        [this, sent_refresh = std::move(sent_refresh),
                         done = std::move(done)](Result<http::Response> answer) mutable {
                          done(adopt_refresh(answer, sent_refresh));
                        },
                    .track = http::Track::none,
                    .progress = nullptr,
                    .body = nullptr}));
  });
}

Result<void> ApiClient::Impl::adopt_refresh(const Result<http::Response>& answer,
                                            const std::string& sent_refresh) {
  if (!answer) {
    return std::unexpected(answer.error());
  }
  if (refuses_refresh_token(answer->status)) {
    // Signed out, unless another sign-in or refresh has already replaced the
    // pair this refresh token belonged to.
    replace_pair(std::nullopt, sent_refresh);
    return std::unexpected(error::ApiError(error::Unauthorized{}));
  }
  if (!is_success(answer->status)) {
    // A proxy that is down or a server asking to slow down says nothing of
    // the session: the pair stays, and the request fails with the answer.
    auto refusal = read_response(*answer);
    // A 503 with the body {"title":"Busy"} fails with the sentence Busy; one with an empty body
    // fails with its status number.
    return std::unexpected(refusal ? message("Ошибка " + std::to_string(answer->status))
                                   : refusal.error());
  }
  const auto answer_body = whole_body(*answer);
  if (!answer_body) {
    return std::unexpected(answer_body.error());
  }
  auto tokens = models::parse_token_response(**answer_body);
  if (!tokens) {
    return std::unexpected(tokens.error());
  }
  // If the pair has changed since the request left, these tokens are dropped and the refresh still
  // counts as a success. After a logout in the meantime, for example, no pair is held, so
  // replace_pair returns false and the user stays signed out.
  replace_pair(auth::Tokens{tokens->access_token, tokens->refresh_token}, sent_refresh);
  return {};
}

void ApiClient::Impl::refresh_after_401(http::Engine& engine, const std::string& used_access,
                                        Done<void> done) {
  refresh_flight.run(
      engine.loop(),
      [&] {
        // Two requests sent with access token A may both get a 401. The first refreshes to B; the
        // second then finds B held instead of A and is told to go on without spending another
        // refresh. With no pair held the answer is also no, and `done` gets a success.
        const auto held = current_pair();
        return held && held->access == used_access;
      },
      [this, &engine](RefreshFlight::Done finished) { refresh_now(engine, std::move(finished)); },
      std::move(done));
}

void ApiClient::Impl::login(http::Engine& engine, std::string_view email, std::string_view password,
                            Done<void> done) {
  if (!base_url_ok) {
    return answer_later<void>(engine, std::move(done), std::unexpected(message(kBadBaseUrl)));
  }
  std::shared_ptr<const std::string> body;
  try {
    body = std::make_shared<const std::string>(
        Json{{"email", email}, {"password", password}, {"deviceId", kDeviceId}}.dump());
  } catch (const Json::exception&) {
    // The library's text would quote part of the password.
    return answer_later<void>(
        engine, std::move(done),
        std::unexpected(error::ApiError(error::Json{"email или пароль не в UTF-8"})));
  }
  static_cast<void>(http.start(engine,
                               {.method = "POST",
                                .url = base_url + "/api/v1/auth/login",
                                .bearer = std::nullopt,
                                .json_body = std::move(body),
                                .file_part = nullptr},
                               http::Redirects::none,
                               {.done =
                                    [this, account = std::string(email), done = std::move(done)](
                                        Result<http::Response> answer) mutable {
                                      // Puts the pair in place before `offline` hears of the
                                      // account. `account` is a copy, since the caller's `email`
                                      // view need not live until the answer.
                                      auto signed_in = adopt_login(answer);
                                      // After the swap, so a start-up that finds no stored
                                      // pair cannot wipe this sign-in's store.
                                      if (signed_in && offline) {
                                        offline->sign_in(account);
                                      }
                                      done(std::move(signed_in));
                                    },
                                .track = http::Track::none,
                                .progress = nullptr,
                                .body = nullptr}));
}

// Here 401 and 403 concern the credentials just entered, so unlike in adopt_refresh they leave a
// pair already held untouched. Other refusals name just the status and leave the body out.
Result<void> ApiClient::Impl::adopt_login(const Result<http::Response>& answer) {
  if (!answer) {
    return std::unexpected(answer.error());
  }
  if (answer->status == 403) {
    return std::unexpected(
        message("Нет доступа к приложению. Обратитесь к администратору агентства."));
  }
  if (answer->status == 401) {
    return std::unexpected(message("Неверный email или пароль."));
  }
  if (!is_success(answer->status)) {
    return std::unexpected(error::ApiError(
        error::Network{"сервер ответил статусом " + std::to_string(answer->status)}));
  }
  const auto answer_body = whole_body(*answer);
  if (!answer_body) {
    return std::unexpected(answer_body.error());
  }
  auto tokens = models::parse_token_response(**answer_body);
  if (!tokens) {
    return std::unexpected(tokens.error());
  }
  // Unconditional: a sign-in wins over the pair held before. A refresh still under way with the
  // old token then no longer matches and cannot overwrite this one.
  replace_pair(auth::Tokens{tokens->access_token, tokens->refresh_token});
  return {};
}

Result<void> ApiClient::login(std::string_view email, std::string_view password) {
  return http::run_locally<Result<void>>([&](http::Engine& engine, Done<void> done) {
    impl_->login(engine, email, password, std::move(done));
  });
}

Result<void> ApiClient::refresh() {
  return http::run_locally<Result<void>>([&](http::Engine& engine, Done<void> done) {
    // The constant true forces a refresh even if the access token still works, but one already
    // running is joined, not repeated.
    impl_->refresh_flight.run(
        engine.loop(), [] { return true; },
        [&](RefreshFlight::Done finished) { impl_->refresh_now(engine, std::move(finished)); },
        std::move(done));
  });
}

void ApiClient::logout() {
  // Purely local: the keeper deletes the stored item and `offline` is signed out, with no request
  // to the server.
  set_tokens(std::nullopt);
}

bool ApiClient::is_authenticated() const {
  // Says that a pair is held, not that the server would still accept it.
  return impl_->current_pair().has_value();
}

void ApiClient::set_tokens(std::optional<auth::Tokens> tokens) {
  impl_->replace_pair(tokens);
}

std::optional<std::string> ApiClient::access_token() const {
  // The string is copied under the lock, so the result stays valid when another thread swaps the
  // pair.
  std::lock_guard lock(impl_->pair_mutex);
  return impl_->pair ? std::optional(impl_->pair->access) : std::nullopt;
}

std::optional<std::string> ApiClient::refresh_token() const {
  std::lock_guard lock(impl_->pair_mutex);
  return impl_->pair ? std::optional(impl_->pair->refresh) : std::nullopt;
}

}  // namespace velmar_core::api
