#include "api/client_state.hpp"
#include "api/request_target.hpp"
#include "api/response.hpp"
#include "text/token.hpp"

namespace velmar_core::api {
namespace {

http::ClientSettings http_settings(const std::string& base_url, const ClientOptions& options) {
  return {.ca_file = options.ca_file,
          .allow_plain_http = check_base_url(base_url).plain_http,
          .connect_timeout = options.connect_timeout,
          .stall_timeout = options.stall_timeout};
}

}  // namespace

ApiClient::Impl::Impl(std::string base_url_in, auth::TokenStore store, ClientOptions options)
    : base_url(std::move(base_url_in)),
      base_url_ok(check_base_url(base_url).ok),
      http(http_settings(base_url, options)),
      offline(options.offline_folder.empty() ? nullptr
                                             : std::make_unique<offline::OfflineStore>(
                                                   options.offline_folder, store.backend(),
                                                   store.service(), options.offline_limits)),
      // An unreadable store means signed out; the error goes nowhere.
      keeper(std::move(store),
             [this](std::optional<auth::Tokens> loaded) { adopt_loaded(std::move(loaded)); }) {}

void ApiClient::Impl::adopt_loaded(std::optional<auth::Tokens> loaded) {
  std::lock_guard lock(pair_mutex);
  if (pair_changes == 0) {
    if (offline) {
      // Signed in from the last run: its store is read again. Signed out:
      // whatever a sign-out left behind goes.
      loaded ? offline->resume() : offline->sign_out();
    }
    pair = std::move(loaded);
  }
}

std::optional<auth::Tokens> ApiClient::Impl::current_pair() const {
  std::lock_guard lock(pair_mutex);
  return pair;
}

Result<std::string> ApiClient::Impl::url_for(std::string_view path) const {
  if (!is_safe_path(path)) {
    return std::unexpected(message(kBadPath));
  }
  if (!base_url_ok) {
    return std::unexpected(message(kBadBaseUrl));
  }
  return base_url + std::string(path);
}

Result<http::Response> ApiClient::Impl::send_authorized(http::Request request) {
  keeper.wait_loaded();
  const auto send = [&]() -> Result<http::Response> {
    const auto held = current_pair();
    if (!held || !text::usable_token(held->access)) {
      return std::unexpected(error::ApiError(error::Unauthorized{}));
    }
    request.bearer = held->access;
    return http.perform(request, http::Redirects::same_origin);
  };
  auto answer = send();
  if (!answer || answer->status != 401) {
    return answer;
  }
  if (auto refreshed = refresh_after_401(*request.bearer); !refreshed) {
    return std::unexpected(refreshed.error());
  }
  return send();
}

ApiClient::ApiClient(std::string base_url, auth::TokenStore store, ClientOptions options)
    : impl_(std::make_unique<Impl>(std::move(base_url), std::move(store), std::move(options))) {}

ApiClient::~ApiClient() {
  // The last change (a sign-in or sign-out just made) gets a moment to reach
  // the store; longer would keep a closed program alive.
  static_cast<void>(flush_store(std::chrono::seconds(1)));
}

bool ApiClient::is_loaded() const {
  return impl_->keeper.loaded();
}

void ApiClient::when_loaded(std::move_only_function<void()> callback) {
  impl_->keeper.when_loaded(std::move(callback));
}

bool ApiClient::flush_store(std::chrono::milliseconds limit) const {
  if (impl_->offline && !impl_->offline->flush(limit)) {
    return false;
  }
  return impl_->keeper.flush(limit);
}

void ApiClient::abort_transfers() {
  impl_->http.abort_all();
  impl_->keeper.release();
}

Result<Json> ApiClient::request(std::string_view method, std::string_view path,
                                const std::optional<Json>& body) {
  const auto verb = normalize_method(method);
  if (!verb) {
    return std::unexpected(message("неизвестный метод " + std::string(method)));
  }
  auto url = impl_->url_for(path);
  if (!url) {
    return std::unexpected(url.error());
  }
  std::string body_text;
  if (body) {
    try {
      body_text = body->dump();
    } catch (const Json::exception& e) {
      return std::unexpected(error::ApiError(error::Json{e.what()}));
    }
  }
  auto answer = impl_->send_authorized({.method = *verb,
                                        .url = std::move(*url),
                                        .bearer = std::nullopt,
                                        .json_body = body ? &body_text : nullptr,
                                        .file_part = nullptr});
  if (!answer) {
    const auto* network = std::get_if<error::Network>(&answer.error().kind());
    if (network != nullptr && network->unreachable && *verb != "GET") {
      return std::unexpected(message(kOfflineWrite));
    }
    return std::unexpected(answer.error());
  }
  return read_response(*answer);
}

}  // namespace velmar_core::api
