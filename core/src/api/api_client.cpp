#include "api/client_state.hpp"
#include "api/request_target.hpp"
#include "api/response.hpp"

namespace velmar_core::api {
namespace {

error::ApiError message(std::string text) {
  return error::Message{std::move(text)};
}

http::ClientSettings http_settings(const std::string& base_url, const ClientOptions& options) {
  return {.ca_file = options.ca_file,
          .allow_plain_http = check_base_url(base_url).plain_http,
          .connect_timeout = options.connect_timeout,
          .stall_timeout = options.stall_timeout};
}

// A token with a line break would add header lines of its own.
bool fits_header(const std::string& token) {
  for (unsigned char c : token) {
    if (c < 0x20 || c == 0x7f) {
      return false;
    }
  }
  return !token.empty();
}

}  // namespace

ApiClient::Impl::Impl(std::string base_url_in, auth::TokenStore store_in, ClientOptions options)
    : base_url(std::move(base_url_in)),
      base_url_ok(check_base_url(base_url).ok),
      store(std::move(store_in)),
      http(http_settings(base_url, options)) {
  // An unreadable store means signed out; the error goes nowhere.
  if (auto loaded = store.load(); loaded && *loaded) {
    pair = std::move(**loaded);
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
    return std::unexpected(message("неверный адрес сервера"));
  }
  return base_url + std::string(path);
}

Result<http::Response> ApiClient::Impl::send_authorized(http::Request request) {
  const auto send = [&]() -> Result<http::Response> {
    const auto held = current_pair();
    if (!held || !fits_header(held->access)) {
      return std::unexpected(error::ApiError(error::Unauthorized{}));
    }
    request.bearer = held->access;
    return http.perform(request);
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

ApiClient::~ApiClient() = default;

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
    return std::unexpected(answer.error());
  }
  return read_response(*answer);
}

}  // namespace velmar_core::api
