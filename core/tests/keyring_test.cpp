// TokenStore against a real Secret Service (run under scripts/with-keyring).
#include <gtest/gtest.h>

#include <cstdio>

#include "support/harness.hpp"
#include "support/test_server.hpp"

namespace {

using velmar_core::auth::Tokens;
using velmar_core::auth::TokenStore;

// What `secret-tool lookup` shows for the item, or nullopt when there is none.
std::optional<std::string> lookup(const std::string& service) {
  const std::string command = "secret-tool lookup service '" + service + "' account tokens";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    out += buffer;
  }
  // The exit status, not the text, tells a missing item from a stored one.
  return ::pclose(pipe) == 0 ? std::optional(out) : std::nullopt;
}

// Puts a raw value in the keyring, bypassing TokenStore. Single quotes keep the JSON's double
// quotes intact, so the secret must not hold a single quote itself; printf '%s' adds no newline,
// which would break the exact comparison later.
void store_with_secret_tool(const std::string& service, const std::string& secret) {
  const std::string command = "printf '%s' '" + secret +
                              "' | secret-tool store --label=test service '" + service +
                              "' account tokens";
  ASSERT_EQ(std::system(command.c_str()), 0);
}

TEST(SecretService, SaveLoadClearAndVisibleToSecretTool) {
  const std::string service = "ru.velmar.desktop.test.roundtrip";
  TokenStore store(service, velmar_core::auth::secret_service_store());

  // Needs a keyring with no item under this service; the clear below leaves it that way for
  // another run.
  EXPECT_EQ(store.load().value(), std::nullopt);
  ASSERT_TRUE(store.save({"доступ", "r1"}).has_value());
  EXPECT_EQ(lookup(service), R"({"access":"доступ","refresh":"r1"})");
  ASSERT_TRUE(store.save({"a2", "r2"}).has_value());  // replaced, not added
  EXPECT_EQ(store.load().value(), (Tokens{"a2", "r2"}));

  ASSERT_TRUE(store.clear().has_value());
  EXPECT_EQ(lookup(service), std::nullopt);
  EXPECT_TRUE(store.clear().has_value());  // no item is fine
}

// The values fail at different stages: text that does not parse, an object lacking the refresh
// token, an array in place of an object, a number as the access token.
TEST(SecretService, UnusableStoredValueStartsSignedOutAndStays) {
  const std::vector<std::string> values = {"not json", R"({"access":"a"})", R"(["a","r"])",
                                           R"({"access":1,"refresh":"r"})", ""};
  for (const auto& value : values) {
    SCOPED_TRACE(value);
    const std::string service = "ru.velmar.desktop.test.corrupt";
    store_with_secret_tool(service, value);
    velmar_core::api::ApiClient client(
        velmar_test::kDeadServer, TokenStore(service, velmar_core::auth::secret_service_store()));
    // The client loads its tokens in the background, so the wait comes first; without it the
    // client could look signed out merely because the load had not ended.
    EXPECT_TRUE(client.flush_store(std::chrono::seconds(10)));
    EXPECT_FALSE(client.is_authenticated());
    EXPECT_EQ(lookup(service), value);  // left for the next sign-in or sign-out
  }
}

TEST(SecretService, SessionSurvivesARestartUntilLogout) {
  const std::string service = "ru.velmar.desktop.test.session";
  velmar_test::TestServer server([](const velmar_test::Seen&, httplib::Response& response) {
    velmar_test::reply_json(response, 200, R"({"accessToken":"A","refreshToken":"R"})");
  });
  // Each client gets a TokenStore of its own, so the session can pass from one to the next only
  // through the keyring.
  const auto make_client = [&] {
    return std::make_unique<velmar_core::api::ApiClient>(
        server.base_url(), TokenStore(service, velmar_core::auth::secret_service_store()),
        velmar_test::trusting_test_ca());
  };
  // The temporary client is destroyed at the end of this statement, so the pair must be in the
  // keyring by then, with no flush_store call.
  ASSERT_TRUE(make_client()->login("a@b.ru", "pw").has_value());
  EXPECT_EQ(lookup(service), R"({"access":"A","refresh":"R"})");

  auto restarted = make_client();
  EXPECT_TRUE(restarted->flush_store(std::chrono::seconds(10)));
  EXPECT_TRUE(restarted->is_authenticated());
  EXPECT_EQ(restarted->access_token(), "A");
  restarted->logout();
  // The deletion may still be running when logout returns, so the lookup has to wait for it.
  EXPECT_TRUE(restarted->flush_store(std::chrono::seconds(10)));
  EXPECT_EQ(lookup(service), std::nullopt);
  auto signed_out = make_client();
  EXPECT_TRUE(signed_out->flush_store(std::chrono::seconds(10)));
  EXPECT_FALSE(signed_out->is_authenticated());
}

}  // namespace
