/*
 * Decides by fixed lists what a window may call, which URLs may leave the program and which URIs
 * count as the page's own. What a list does not name is refused or, for a mail field, left out.
 * The functions share no state and depend only on their arguments and the constant tables, so a
 * new command or scheme needs an entry here before it passes.
 */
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

constexpr std::array<std::string_view, 16> kMainWindow{
    "login",
    "logout",
    "auth_status",
    "take_link",
    "set_notifications",
    "api_request",
    "api_upload",
    "api_download",
    "cancel_request",
    "plugin:dialog|message",
    "plugin:dialog|open",
    "plugin:dialog|save",
    "plugin:opener|open_url",
    "plugin:opener|open_path",
    "plugin:opener|reveal_item_in_dir",
    "close_window",
};

constexpr std::array<WindowPermissions, 1> kWindows{{{"main", kMainWindow}}};

constexpr std::array<std::string_view, 4> kUrlScopes{"mailto:", "tel:", "http://", "https://"};

// The size test comes first because the comparison reads as many characters of the text as the
// prefix has.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// A field name as a mail program reads it: percent-decoded, any case.
std::string field_key(std::string_view field) {
  std::string key;
  // Stops at "=", so the value takes no part in the key; a field without "=" is a key as a whole.
  for (std::size_t i = 0; i < field.size() && field[i] != '='; ++i) {
    // An escape with a bad or missing digit is kept as it stands: "%73ubject" becomes "subject",
    // while "%7" stays "%7".
    if (field[i] == '%' && i + 2 < field.size() && hex_value(field[i + 1]) >= 0 &&
        hex_value(field[i + 2]) >= 0) {
      key += static_cast<char>(hex_value(field[i + 1]) * 16 + hex_value(field[i + 2]));
      i += 2;
    } else {
      key += field[i];
    }
  }
  std::ranges::transform(key, key.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return key;
}

constexpr std::array<std::string_view, 4> kMailFields{"subject", "body", "cc", "bcc"};

}  // namespace

std::expected<void, std::string> check_permission(std::string_view window_label,
                                                  std::string_view command) {
  // An unknown label leaves this at the end of the table, which has to be tested before its
  // commands are read.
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

std::string url_for_opener(std::string_view url) {
  constexpr std::string_view kMailto = "mailto:";
  if (!starts_with_ignoring_case(url, kMailto)) {
    return std::string(url);
  }
  // The fragment goes first; otherwise it would travel on as part of the last field.
  url = url.substr(0, url.find('#'));
  const std::size_t query = url.find('?');
  std::string kept(url.substr(0, query));
  // Becomes "&" once a field is kept, so the result stays well formed even when the first field is
  // dropped: "mailto:a@b?attach=x&cc=c&body=d" gives "mailto:a@b?cc=c&body=d".
  char separator = '?';
  for (std::string_view rest = query == std::string_view::npos ? "" : url.substr(query + 1);
       !rest.empty();) {
    const std::size_t end = rest.find('&');
    const std::string_view field = rest.substr(0, end);
    rest = end == std::string_view::npos ? "" : rest.substr(end + 1);
    if (std::ranges::find(kMailFields, field_key(field)) != kMailFields.end()) {
      // The field is copied as it was written; the decoded key serves only for the comparison.
      kept += separator;
      kept += field;
      separator = '&';
    }
  }
  return kept;
}

bool is_page_uri(std::string_view uri, std::string_view page_origin) {
  if (!uri.starts_with(page_origin)) {
    return false;
  }
  const std::string_view rest = uri.substr(page_origin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}  // namespace velmar_desktop_lib::bridge
