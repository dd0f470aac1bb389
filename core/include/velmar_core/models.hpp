#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "velmar_core/error.hpp"

namespace velmar_core::models {

// The server's answer to sign-in and refresh.
struct TokenResponse {
  std::string access_token;          // "accessToken"
  std::string refresh_token;         // "refreshToken"
  std::optional<double> expires_in;  // "expiresIn": read, never used
};

// Decodes a sign-in or refresh answer. The error text never quotes the body,
// which may hold tokens.
error::Result<TokenResponse> parse_token_response(std::string_view body);

}  // namespace velmar_core::models
