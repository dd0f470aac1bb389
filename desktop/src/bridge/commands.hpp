#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "velmar_core/api.hpp"

// The host's own commands: each calls one ApiClient operation and turns its
// error into the sentence the page shows.
namespace velmar_desktop_lib::commands {

using Json = nlohmann::ordered_json;
using Outcome = std::expected<Json, std::string>;
using velmar_core::api::ApiClient;

// An operation's result as the page's answer.
Outcome to_outcome(const velmar_core::api::Result<void>& result);
Outcome to_outcome(velmar_core::api::Result<Json>&& result);

Outcome login(ApiClient& client, const std::string& email, const std::string& password);
Outcome logout(ApiClient& client);
Outcome auth_status(const ApiClient& client);

}  // namespace velmar_desktop_lib::commands
