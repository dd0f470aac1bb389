/*
 * Converts a token pair to JSON text and back, reporting a failed write as an error but an
 * unusable stored text as nullopt.
 */
#include "auth/stored_tokens.hpp"

#include "velmar_core/json.hpp"

namespace velmar_core::auth {

Result<std::string> to_stored_form(const Tokens& tokens) {
  // The ordered type keeps insertion order; the plain one would sort the keys.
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
  const auto parsed = json::parse(secret);
  if (!parsed || !parsed->is_object()) {
    return std::nullopt;
  }
  const auto access = parsed->find("access");
  const auto refresh = parsed->find("refresh");
  // The end checks come first, as an end iterator must not be dereferenced.
  if (access == parsed->end() || refresh == parsed->end() || !access->is_string() ||
      !refresh->is_string()) {
    return std::nullopt;
  }
  return Tokens{access->get<std::string>(), refresh->get<std::string>()};
}

}  // namespace velmar_core::auth
