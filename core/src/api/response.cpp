#include "api/response.hpp"

#include <initializer_list>

#include "text/utf8.hpp"
#include "velmar_core/json.hpp"

namespace velmar_core::api {
namespace {

error::ApiError status_sentence(long status) {
  return error::Message{"Ошибка " + std::to_string(status)};
}

// The first of `keys` present in a JSON object body; its text, if it is text.
std::optional<std::string> reason(const std::string& text,
                                  std::initializer_list<const char*> keys) {
  const auto parsed = json::parse(text);
  if (!parsed || !parsed->is_object()) {
    return std::nullopt;
  }
  for (const char* key : keys) {
    const auto it = parsed->find(key);
    if (it == parsed->end()) {
      continue;
    }
    if (it->is_string()) {
      return it->get<std::string>();
    }
    return std::nullopt;  // later keys are not consulted
  }
  return std::nullopt;
}

}  // namespace

Result<Json> read_response(const http::Response& answer) {
  if (answer.body_failure) {
    return std::unexpected(error::ApiError(error::Network{*answer.body_failure}));
  }
  const std::string text = text::utf8_lossy(answer.body);
  // Text nested deeper than the limit does not parse: a successful answer
  // that deep is null, and a refusal keeps its text as the sentence.
  if (is_success(answer.status)) {
    if (text::is_blank(text)) {
      return Json(nullptr);
    }
    auto parsed = json::parse(text);
    return parsed ? std::move(*parsed) : Json(nullptr);
  }
  if (auto sentence = reason(text, {"detail", "title", "message"})) {
    return std::unexpected(error::ApiError(error::Message{std::move(*sentence)}));
  }
  if (!text::is_blank(text)) {
    return std::unexpected(error::ApiError(error::Message{text}));
  }
  return std::unexpected(status_sentence(answer.status));
}

error::ApiError download_refusal(const http::Response& answer) {
  // A body that could not be read counts as empty.
  const std::string text = answer.body_failure ? std::string() : text::utf8_lossy(answer.body);
  if (auto sentence = reason(text, {"detail", "title"})) {
    return error::Message{std::move(*sentence)};
  }
  return status_sentence(answer.status);
}

}  // namespace velmar_core::api
