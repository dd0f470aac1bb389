#include "bridge/commands.hpp"

namespace velmar_desktop_lib::commands {
namespace {

Outcome to_outcome(const velmar_core::api::Result<void>& result) {
  if (!result) {
    return std::unexpected(result.error().message());
  }
  return Json(nullptr);
}

Outcome to_outcome(velmar_core::api::Result<Json>&& result) {
  if (!result) {
    return std::unexpected(result.error().message());
  }
  return std::move(*result);
}

}  // namespace

Outcome login(ApiClient& client, const std::string& email, const std::string& password) {
  return to_outcome(client.login(email, password));
}

Outcome logout(ApiClient& client) {
  client.logout();
  return Json(nullptr);
}

Outcome auth_status(const ApiClient& client) {
  return Json(client.is_authenticated());
}

Outcome api_request(ApiClient& client, const std::string& method, const std::string& path,
                    const std::optional<Json>& body) {
  return to_outcome(client.request(method, path, body));
}

Outcome api_read(ApiClient& client, const std::string& path,
                 std::optional<std::int64_t>& stored_at_ms) {
  auto reading = client.read(path);
  if (!reading) {
    return std::unexpected(reading.error().message());
  }
  stored_at_ms = reading->stored_at_ms;
  return std::move(reading->body);
}

Outcome api_upload(ApiClient& client, const std::string& path, const std::string& file_path,
                   const std::string& field) {
  return to_outcome(client.upload(path, file_path, field));
}

Outcome api_download(ApiClient& client, const std::string& path, const std::string& save_path) {
  return to_outcome(client.download(path, save_path));
}

}  // namespace velmar_desktop_lib::commands
