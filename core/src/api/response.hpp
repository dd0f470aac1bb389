#pragma once

#include "http/client.hpp"
#include "velmar_core/api.hpp"

namespace velmar_core::api {

// A 2xx answer as JSON (null when empty, blank or not JSON); any other status
// as one sentence: "detail", "title" or "message", else the body, else
// "Ошибка <status>".
Result<Json> read_response(const http::Response& answer);

// The refusal of a download: "detail" or "title" when it is text, else
// "Ошибка <status>". The body itself never becomes the message.
error::ApiError download_refusal(const http::Response& answer);

inline bool is_success(long status) {
  return status >= 200 && status <= 299;
}

}  // namespace velmar_core::api
