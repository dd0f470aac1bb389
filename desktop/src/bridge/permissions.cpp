#include "bridge/permissions.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <span>

namespace velmar_desktop_lib::bridge {
namespace {

struct WindowPermissions {
  std::string_view label;
  std::span<const std::string_view> commands;
};

constexpr std::array<std::string_view, 12> kMainWindow{
    "login",
    "logout",
    "auth_status",
    "api_request",
    "api_upload",
    "api_download",
    "plugin:dialog|message",
    "plugin:dialog|open",
    "plugin:dialog|save",
    "plugin:opener|open_url",
    "plugin:opener|open_path",
    "plugin:opener|reveal_item_in_dir",
};

constexpr std::array<WindowPermissions, 1> kWindows{{{"main", kMainWindow}}};

constexpr std::array<std::string_view, 4> kUrlScopes{"mailto:", "tel:", "http://", "https://"};

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

}  // namespace

std::expected<void, std::string> check_permission(std::string_view window_label,
                                                  std::string_view command) {
  const auto window = std::ranges::find(kWindows, window_label, &WindowPermissions::label);
  if (window != kWindows.end() &&
      std::ranges::find(window->commands, command) != window->commands.end()) {
    return {};
  }
  return std::unexpected("команда «" + std::string(command) + "» не разрешена окну «" +
                         std::string(window_label) + "»");
}

bool is_allowed_external_url(std::string_view url) {
  return std::ranges::any_of(
      kUrlScopes, [url](std::string_view scope) { return starts_with_ignoring_case(url, scope); });
}

bool is_page_uri(std::string_view uri, std::string_view page_origin) {
  if (!uri.starts_with(page_origin)) {
    return false;
  }
  const std::string_view rest = uri.substr(page_origin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}  // namespace velmar_desktop_lib::bridge
