/*
 * Turns the results of ApiClient calls into answers for the page: the JSON value on success, null
 * where there is nothing to return, or the error's message. These functions run on the caller's
 * thread and return when the client does.
 */
#include "bridge/commands.hpp"

namespace velmar_desktop_lib::commands {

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

}  // namespace velmar_desktop_lib::commands
