// The request path check: a path the page gives is appended to the base URL,
// so an accepted path must never move the request (and its bearer token) to
// another host, port or user. The method check and the base URL check run
// on the same input.
#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "api/request_target.hpp"

namespace {

struct UrlFree {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TextFree {
  void operator()(char* text) const { curl_free(text); }
};

std::string part(CURLU* url, CURLUPart which) {
  char* value = nullptr;
  if (curl_url_get(url, which, &value, 0) != CURLUE_OK) {
    return "<none>";
  }
  std::unique_ptr<char, TextFree> owned(value);
  return owned.get();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  static_cast<void>(velmar_core::api::normalize_method(text));
  static_cast<void>(velmar_core::api::check_base_url(text));
  if (!velmar_core::api::is_safe_path(text)) {
    return 0;
  }
  const std::unique_ptr<CURLU, UrlFree> url(curl_url());
  const std::string full = "https://crm.velmar.ru" + text;
  if (curl_url_set(url.get(), CURLUPART_URL, full.c_str(), 0) != CURLUE_OK) {
    return 0;  // libcurl refuses it: nothing would be sent
  }
  if (part(url.get(), CURLUPART_HOST) != "crm.velmar.ru" ||
      part(url.get(), CURLUPART_PORT) != "<none>" || part(url.get(), CURLUPART_USER) != "<none>" ||
      part(url.get(), CURLUPART_SCHEME) != "https") {
    __builtin_trap();
  }
  return 0;
}
