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

bool ApiClient::Impl::replace_pair(const std::optional<auth::Tokens>& next,
                                   const std::optional<std::string>& only_if_refresh) {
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
  std::lock_guard lock(pair_mutex);
  pair = next;
  ++pair_changes;
  return true;
}

Result<void> ApiClient::Impl::refresh_now() {
  keeper.wait_loaded();
  const auto held = current_pair();
  if (!held) {
    return std::unexpected(error::ApiError(error::Unauthorized{}));
  }
  const std::string sent_refresh = held->refresh;
  const std::string body = Json{{"refreshToken", sent_refresh}, {"deviceId", kDeviceId}}.dump();
  auto answer = http.perform({.method = "POST",
                              .url = base_url + "/api/v1/auth/refresh",
                              .bearer = std::nullopt,
                              .json_body = &body,
                              .file_part = nullptr});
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
  replace_pair(auth::Tokens{tokens->access_token, tokens->refresh_token}, sent_refresh);
  return {};
}

Result<void> ApiClient::Impl::refresh_after_401(const std::string& used_access) {
  return refresh_flight.run(
      [&] {
        const auto held = current_pair();
        return held && held->access == used_access;
      },
      [&] { return refresh_now(); });
}

Result<void> ApiClient::login(std::string_view email, std::string_view password) {
  if (!impl_->base_url_ok) {
    return std::unexpected(message(kBadBaseUrl));
  }
  std::string body;
  try {
    body = Json{{"email", email}, {"password", password}, {"deviceId", kDeviceId}}.dump();
  } catch (const Json::exception&) {
    // The library's text would quote part of the password.
    return std::unexpected(error::ApiError(error::Json{"email или пароль не в UTF-8"}));
  }
  auto answer = impl_->http.perform({.method = "POST",
                                     .url = impl_->base_url + "/api/v1/auth/login",
                                     .bearer = std::nullopt,
                                     .json_body = &body,
                                     .file_part = nullptr});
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
  set_tokens(auth::Tokens{tokens->access_token, tokens->refresh_token});
  // After the swap, so a start-up that finds no stored pair cannot wipe
  // this sign-in's store.
  if (impl_->offline) {
    impl_->offline->sign_in(email);
  }
  return {};
}

Result<void> ApiClient::refresh() {
  return impl_->refresh_flight.run([] { return true; }, [&] { return impl_->refresh_now(); });
}

void ApiClient::logout() {
  set_tokens(std::nullopt);
}

bool ApiClient::is_authenticated() const {
  return impl_->current_pair().has_value();
}

void ApiClient::set_tokens(std::optional<auth::Tokens> tokens) {
  impl_->replace_pair(tokens);
}

std::optional<std::string> ApiClient::access_token() const {
  std::lock_guard lock(impl_->pair_mutex);
  return impl_->pair ? std::optional(impl_->pair->access) : std::nullopt;
}

std::optional<std::string> ApiClient::refresh_token() const {
  std::lock_guard lock(impl_->pair_mutex);
  return impl_->pair ? std::optional(impl_->pair->refresh) : std::nullopt;
}

}  // namespace velmar_core::api
