#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmar_core::api {

inline constexpr const char* kBadPath = "неверный путь запроса";
inline constexpr const char* kBadBaseUrl = "неверный адрес сервера";

// The method in upper case when it is an HTTP token, else nullopt.
std::optional<std::string> normalize_method(std::string_view method);

// Paths come from the page. Only "/…" with no second leading "/", no space
// and no control character may follow the base URL, so a path can never
// move the request (and its bearer token) to another host.
bool is_safe_path(std::string_view path);

struct BaseUrlCheck {
  bool ok = false;
  bool plain_http = false;  // http to a loopback address
};

// https, or http to a loopback address only; no user info, query or fragment.
BaseUrlCheck check_base_url(const std::string& base_url);

}  // namespace velmar_core::api
