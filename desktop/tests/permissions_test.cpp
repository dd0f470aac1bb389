/*
 * Checks the bridge's three permission rules against tables of examples: which commands a window
 * may call, which URLs may be opened outside the program, and which page addresses count as its
 * own. A refused command carries an error text, while the two URL checks give a plain yes or no.
 * Failures print the offending input.
 */
#include "bridge/permissions.hpp"

#include <gtest/gtest.h>

namespace velmar_desktop_lib::bridge {
namespace {

TEST(Permissions, MainWindowMayCallExactlyItsCommands) {
  for (const char* allowed :
       {"login", "logout", "auth_status", "take_link", "set_notifications", "api_request",
        "api_upload", "api_download", "cancel_request", "plugin:dialog|message",
        "plugin:dialog|open", "plugin:dialog|save", "plugin:opener|open_url",
        "plugin:opener|open_path", "plugin:opener|reveal_item_in_dir", "close_window"}) {
    EXPECT_TRUE(check_permission("main", allowed)) << allowed;
  }
  // Mostly near misses: a different case, a trailing space, a bare plugin prefix or a sibling
  // command. Names have to match whole and exactly.
  for (const char* refused :
       {"", "LOGIN", "api_request ", "plugin:dialog|ask", "plugin:dialog|confirm",
        "plugin:shell|execute", "plugin:fs|read_file", "plugin:opener|", "set_tokens"}) {
    const auto result = check_permission("main", refused);
    // Stops here if the command was allowed, since error() may be read only from a refusal.
    ASSERT_FALSE(result) << refused;
    EXPECT_EQ(result.error(), "команда «" + std::string(refused) + "» не разрешена окну «main»");
  }
}

TEST(Permissions, OtherWindowsMayCallNothing) {
  EXPECT_FALSE(check_permission("settings", "auth_status"));
  EXPECT_FALSE(check_permission("", "login"));
}

// The scheme is matched without regard to case, but the rest is strict: a single slash after http:
// or a leading space is enough to refuse.
TEST(Permissions, ExternalUrlScopes) {
  const struct {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://velmar.ru/help", true}, {"http://example.com", true},
      {"HTTPS://EXAMPLE.COM", true},    {"mailto:agent@example.com", true},
      {"tel:+79990001122", true},       {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},   {"data:text/html,<b>x</b>", false},
      {"velmar://app/", false},         {"ftp://example.com", false},
      {"smb://share/x", false},         {"http:/example.com", false},
      {" https://example.com", false},  {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_allowed_external_url(c.url), c.allowed) << c.url;
  }
}

TEST(Permissions, PageOrigin) {
  const struct {
    const char* uri;
    bool own;
  } cases[] = {
      {"velmar://app/", true},
      {"velmar://app", true},
      {"velmar://app/#/objects", true},
      {"velmar://app/index.html?x=1", true},
      {"velmar://app.evil.com/", false},
      {"velmar://apple/", false},
      {"https://evil.com/velmar://app/", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_page_uri(c.uri, "velmar://app"), c.own) << c.uri;
  }
}

}  // namespace
}  // namespace velmar_desktop_lib::bridge
