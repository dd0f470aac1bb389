#include "api/response.hpp"

#include <initializer_list>

#include "text/utf8.hpp"

namespace velmar_core::api {
namespace {

error::ApiError status_sentence(long status) {
  return error::Message{"Ошибка " + std::to_string(status)};
}

// The first of `keys` present in a JSON object body; its text, if it is text.
std::optional<std::string> reason(const std::string& text,
                                  std::initializer_list<const char*> keys) {
  const auto json = Json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    return std::nullopt;
  }
  for (const char* key : keys) {
    const auto it = json.find(key);
    if (it == json.end()) {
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
  const std::string text = text::utf8_lossy(answer.body);
  if (is_success(answer.status)) {
    if (text::is_blank(text)) {
      return Json(nullptr);
    }
    auto json = Json::parse(text, nullptr, false);
    return json.is_discarded() ? Json(nullptr) : std::move(json);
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
  if (auto sentence = reason(text::utf8_lossy(answer.body), {"detail", "title"})) {
    return error::Message{std::move(*sentence)};
  }
  return status_sentence(answer.status);
}

}  // namespace velmar_core::api
