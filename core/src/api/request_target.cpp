/*
 * Checks the pieces a request is built from before anything is sent. Method and path are judged
 * character by character, while the base URL is parsed by libcurl and accepted or refused by its
 * parts.
 */
#include "api/request_target.hpp"

#include <arpa/inet.h>

#include <cstring>

#include "http/curl_handles.hpp"

namespace velmar_core::api {
namespace {

bool is_token_char(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
    return true;
  }
  // strchr also finds the terminating zero of its list, so a NUL byte has to be ruled out
  // separately.
  return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != '\0';
}

struct CurlText {
  void operator()(char* s) const { curl_free(s); }
};

std::unique_ptr<char, CurlText> url_part(CURLU* url, CURLUPart part) {
  char* value = nullptr;
  // Null stands for a part that is absent; check_base_url uses it both to require parts and to
  // forbid them.
  if (curl_url_get(url, part, &value, 0) != CURLUE_OK) {
    return nullptr;
  }
  return std::unique_ptr<char, CurlText>(value);
}

// Loopback by address, not by a name that merely starts with "127.".
bool is_loopback(const std::string& host) {
  in_addr v4{};
  if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) {
    return (ntohl(v4.s_addr) >> 24) == 127;
  }
  // libcurl gives an IPv6 host with its brackets.
  return host == "localhost" || host == "[::1]";
}

}  // namespace

std::optional<std::string> normalize_method(std::string_view method) {
  if (method.empty()) {
    return std::nullopt;
  }
  std::string upper;
  upper.reserve(method.size());
  for (char c : method) {
    if (!is_token_char(c)) {
      return std::nullopt;
    }
    upper.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  return upper;
}

bool is_safe_path(std::string_view path) {
  if (!path.starts_with('/') || path.starts_with("//")) {
    return false;
  }
  // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and fail the test for control
  // characters.
  for (unsigned char c : path) {
    if (c <= 0x20 || c == 0x7f) {
      return false;
    }
  }
  return true;
}

BaseUrlCheck check_base_url(const std::string& base_url) {
  http::ensure_curl_initialized();
  http::UrlHandle url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, base_url.c_str(), 0) != CURLUE_OK) {
    return {};
  }
  const auto scheme = url_part(url.get(), CURLUPART_SCHEME);
  const auto host = url_part(url.get(), CURLUPART_HOST);
  if (!scheme || !host || url_part(url.get(), CURLUPART_USER) ||
      url_part(url.get(), CURLUPART_QUERY) || url_part(url.get(), CURLUPART_FRAGMENT)) {
    return {};
  }
  const std::string_view s = scheme.get();
  if (s == "https") {
    return {.ok = true, .plain_http = false};
  }
  if (s == "http" && is_loopback(host.get())) {
    return {.ok = true, .plain_http = true};
  }
  return {};
}

}  // namespace velmar_core::api
