#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "bridge/connection_watch.hpp"
#include "velmar_core/api.hpp"

// The host's own commands: each calls one ApiClient operation and turns its
// error into the sentence the page shows.
namespace velmar_desktop_lib::commands {

using Json = nlohmann::ordered_json;
using Outcome = std::expected<Json, std::string>;
using velmar_core::api::ApiClient;

Outcome login(ApiClient& client, const std::string& email, const std::string& password);
Outcome logout(ApiClient& client);
Outcome auth_status(const ApiClient& client);
// The network commands tell `connection` whether the server answered.
Outcome api_request(ApiClient& client, const std::string& method, const std::string& path,
                    const std::optional<Json>& body, bridge::ConnectionWatch& connection);
Outcome api_upload(ApiClient& client, const std::string& path, const std::string& file_path,
                   const std::string& field, bridge::ConnectionWatch& connection);
Outcome api_download(ApiClient& client, const std::string& path, const std::string& save_path,
                     bridge::ConnectionWatch& connection);

}  // namespace velmar_desktop_lib::commands
