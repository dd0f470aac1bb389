#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace velmar_desktop_lib::bridge {

// The commands each window may call, in one table. Anything not listed is
// refused; "plugin:opener|open_url" is further limited to the URL scopes.
std::expected<void, std::string> check_permission(std::string_view window_label,
                                                  std::string_view command);

// Whether a URL may be handed to the system opener: "mailto:", "tel:",
// "http://" and "https://" addresses only.
bool is_allowed_external_url(std::string_view url);

// An allowed URL as the system opener gets it. A "mailto:" address keeps its
// recipients and only the subject, body, cc and bcc fields: some mail
// programs attach the local file an "attach=" field names. Other URLs are
// unchanged.
std::string url_for_opener(std::string_view url);

}  // namespace velmar_desktop_lib::bridge

namespace velmar_desktop_lib::bridge {

// Whether a URI belongs to the page's own origin ("velmar://app" or the
// development server), and so may be shown in the window and use the bridge.
bool is_page_uri(std::string_view uri, std::string_view page_origin);

}  // namespace velmar_desktop_lib::bridge
