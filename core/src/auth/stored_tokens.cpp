#include "auth/stored_tokens.hpp"

#include <nlohmann/json.hpp>

namespace velmar_core::auth {

Result<std::string> to_stored_form(const Tokens& tokens) {
  nlohmann::ordered_json json;
  json["access"] = tokens.access;
  json["refresh"] = tokens.refresh;
  try {
    return json.dump();
  } catch (const nlohmann::json::exception&) {
    // The library's text would quote part of the token.
    return std::unexpected(error::ApiError(error::Json{"токен не является текстом UTF-8"}));
  }
}

std::optional<Tokens> from_stored_form(const std::string& secret) {
  const auto json = nlohmann::json::parse(secret, nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    return std::nullopt;
  }
  const auto access = json.find("access");
  const auto refresh = json.find("refresh");
  if (access == json.end() || refresh == json.end() || !access->is_string() ||
      !refresh->is_string()) {
    return std::nullopt;
  }
  return Tokens{access->get<std::string>(), refresh->get<std::string>()};
}

}  // namespace velmar_core::auth
