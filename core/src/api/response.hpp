#pragma once

#include "http/client.hpp"
#include "velmar_core/api.hpp"

namespace velmar_core::api {

// A 2xx answer as JSON (null when empty, blank, not JSON or nested deeper than
// json::kMaxDepth); any other status
// as one sentence: "detail", "title" or "message", else the body, else
// "Ошибка <status>".
Result<Json> read_response(const http::Response& answer);

// The refusal of a download: "detail" or "title" when it is text, else
// "Ошибка <status>". The body itself never becomes the message, and one that
// could not be read counts as empty.
error::ApiError download_refusal(const http::Response& answer);

inline bool is_success(long status) {
  return status >= 200 && status <= 299;
}

// The body of a 2xx answer, or Network when it could not be read whole.
inline Result<const std::string*> whole_body(const http::Response& answer) {
  if (answer.body_failure) {
    return std::unexpected(error::ApiError(error::Network{*answer.body_failure}));
  }
  return &answer.body;
}

}  // namespace velmar_core::api
