#include "velmar_core/models.hpp"

#include <nlohmann/json.hpp>

#include "text/utf8.hpp"

namespace velmar_core::models {
namespace {

error::ApiError bad_answer(std::string what) {
  return error::Network{"неверный ответ сервера: " + std::move(what)};
}

// A token travels in a header line, so it must be non-empty printable text.
bool usable_token(const std::string& token) {
  if (token.empty()) {
    return false;
  }
  for (unsigned char c : token) {
    if (c < 0x20 || c == 0x7f) {
      return false;
    }
  }
  return true;
}

}  // namespace

error::Result<TokenResponse> parse_token_response(std::string_view body) {
  const auto json = nlohmann::json::parse(text::utf8_lossy(body), nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    return std::unexpected(bad_answer("ожидался объект JSON"));
  }
  TokenResponse out;
  for (auto [key, target] : {std::pair{"accessToken", &out.access_token},
                             std::pair{"refreshToken", &out.refresh_token}}) {
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string()) {
      return std::unexpected(bad_answer(std::string("нет текста ") + key));
    }
    *target = it->get<std::string>();
    if (!usable_token(*target)) {
      return std::unexpected(bad_answer(std::string("недопустимый ") + key));
    }
  }
  if (const auto it = json.find("expiresIn"); it != json.end()) {
    if (!it->is_number()) {
      return std::unexpected(bad_answer("expiresIn не число"));
    }
    out.expires_in = it->get<double>();
  }
  return out;
}

}  // namespace velmar_core::models
