/*
 * Turns the body of a token answer into a TokenResponse, or into a Network error whose text says
 * what was wrong. Both tokens must be present as strings and pass usable_token; the expiry is
 * optional.
 */
#include "velmar_core/models.hpp"

#include "text/token.hpp"
#include "text/utf8.hpp"
#include "velmar_core/json.hpp"

namespace velmar_core::models {
namespace {

error::ApiError bad_answer(std::string what) {
  return error::Network{"неверный ответ сервера: " + std::move(what)};
}

}  // namespace

error::Result<TokenResponse> parse_token_response(std::string_view body) {
  const auto parsed = json::parse(text::utf8_lossy(body));
  if (!parsed || !parsed->is_object()) {
    return std::unexpected(bad_answer("ожидался объект JSON"));
  }
  const json::Json& json = *parsed;
  TokenResponse out;
  // Each key is paired with the field it fills, so both tokens meet the same checks. The first
  // failure returns, so if both are missing the message names accessToken.
  for (auto [key, target] : {std::pair{"accessToken", &out.access_token},
                             std::pair{"refreshToken", &out.refresh_token}}) {
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string()) {
      return std::unexpected(bad_answer(std::string("нет текста ") + key));
    }
    *target = it->get<std::string>();
    if (!text::usable_token(*target)) {
      return std::unexpected(bad_answer(std::string("недопустимый ") + key));
    }
  }
  // Never used, so any value (null, text) is accepted; only a number is kept.
  if (const auto it = json.find("expiresIn"); it != json.end() && it->is_number()) {
    out.expires_in = it->get<double>();
  }
  return out;
}

}  // namespace velmar_core::models
