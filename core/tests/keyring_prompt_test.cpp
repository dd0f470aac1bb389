// A locked keyring: the Secret Service asks the user for its password in a
// prompt, and the program waits for the answer however long it takes. Runs
// under scripts/with-display scripts/with-keyring, so the prompt can show.
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <thread>

#include "support/harness.hpp"
#include "support/test_server.hpp"

namespace {

using namespace std::chrono_literals;
using velmar_core::auth::Tokens;
using velmar_core::auth::TokenStore;

void lock_keyring() {
  ASSERT_EQ(std::system("gdbus call --session --dest org.freedesktop.secrets "
                        "--object-path /org/freedesktop/secrets "
                        "--method org.freedesktop.Secret.Service.Lock "
                        "\"['/org/freedesktop/secrets/collection/login']\" >/dev/null"),
            0);
}

// Once `delay` has passed (longer than any time limit a call might have
// had), waits for the keyring's unlock prompt and sends it `keys`. Fails
// when no prompt shows.
std::future<int> prompt_after(std::chrono::seconds delay, std::string keys) {
  return std::async(std::launch::async, [delay, keys] {
    std::this_thread::sleep_for(delay);
    const std::string command =
        "w=$(timeout 20 xdotool search --sync --onlyvisible --name 'Unlock Login Keyring' | "
        "head -1) && [ -n \"$w\" ] && xdotool windowfocus --sync \"$w\" && xdotool mousemove "
        "--window \"$w\" 20 20 "
        "&& " +
        keys;
    return std::system(command.c_str());
  });
}

// Types the keyring's password into its unlock prompt.
std::future<int> answer_prompt_after(std::chrono::seconds delay) {
  const char* password = std::getenv("VELMAR_TEST_KEYRING_PASSWORD");
  return prompt_after(delay, "xdotool type --delay 20 '" + std::string(password ? password : "") +
                                 "' && xdotool key Return");
}

// Closes the unlock prompt without unlocking.
std::future<int> dismiss_prompt_after(std::chrono::seconds delay) {
  return prompt_after(delay, "xdotool key Escape");
}

std::optional<std::string> lookup(const std::string& service) {
  FILE* pipe =
      ::popen(("secret-tool lookup service '" + service + "' account tokens").c_str(), "r");
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    out += buffer;
  }
  return ::pclose(pipe) == 0 ? std::optional(out) : std::nullopt;
}

TEST(LockedKeyring, StartWaitsForTheUnlockPromptAndOpensSignedIn) {
  const std::string service = "ru.velmar.desktop.test.locked-start";
  TokenStore store(service, velmar_core::auth::secret_service_store());
  ASSERT_TRUE(store.save({"a1", "r1"}).has_value());
  lock_keyring();

  auto answered = answer_prompt_after(5s);
  velmar_core::api::ApiClient client(velmar_test::kDeadServer, store);
  EXPECT_FALSE(client.is_loaded());
  ASSERT_EQ(answered.get(), 0);
  EXPECT_TRUE(client.flush_store(20s));
  EXPECT_TRUE(client.is_authenticated());
  EXPECT_EQ(client.refresh_token(), "r1");
}

TEST(LockedKeyring, ASignInIsStoredOnceThePromptIsAnswered) {
  const std::string service = "ru.velmar.desktop.test.locked-save";
  velmar_test::TestServer server([](const velmar_test::Seen&, httplib::Response& response) {
    velmar_test::reply_json(response, 200, R"({"accessToken":"A","refreshToken":"R"})");
  });
  velmar_core::api::ApiClient client(server.base_url(),
                                     TokenStore(service, velmar_core::auth::secret_service_store()),
                                     velmar_test::trusting_test_ca());
  ASSERT_TRUE(client.flush_store(10s));  // nothing stored yet: no prompt needed
  lock_keyring();

  auto answered = answer_prompt_after(5s);
  ASSERT_TRUE(client.login("a@b.ru", "pw").has_value());
  ASSERT_EQ(answered.get(), 0);
  EXPECT_TRUE(client.flush_store(20s));
  EXPECT_EQ(lookup(service), R"({"access":"A","refresh":"R"})");
}

// secret_service_clear removes only unlocked items: on a locked keyring it
// deletes nothing and says so with no error. A sign-out must still delete the
// stored pair, or the next start (once unlocked) opens signed in as the user
// who signed out.
TEST(LockedKeyring, ASignOutDeletesTheItemOnceThePromptIsAnswered) {
  const std::string service = "ru.velmar.desktop.test.locked-signout";
  TokenStore store(service, velmar_core::auth::secret_service_store());
  ASSERT_TRUE(store.save({"a1", "r1"}).has_value());
  velmar_core::api::ApiClient client(velmar_test::kDeadServer, store);
  ASSERT_TRUE(client.flush_store(10s));
  ASSERT_TRUE(client.is_authenticated());
  lock_keyring();

  auto answered = answer_prompt_after(2s);
  client.logout();
  EXPECT_FALSE(client.is_authenticated());
  ASSERT_EQ(answered.get(), 0);
  EXPECT_TRUE(client.flush_store(20s));
  EXPECT_EQ(lookup(service), std::nullopt);
  velmar_core::api::ApiClient next(velmar_test::kDeadServer, store);
  EXPECT_TRUE(next.flush_store(10s));
  EXPECT_FALSE(next.is_authenticated());
}

// When the prompt is closed without unlocking, the item stays: that is a
// failure of the store, never a success.
TEST(LockedKeyring, AnItemLeftLockedIsAFailedDeletion) {
  const std::string service = "ru.velmar.desktop.test.locked-kept";
  TokenStore store(service, velmar_core::auth::secret_service_store());
  ASSERT_TRUE(store.save({"a1", "r1"}).has_value());
  lock_keyring();

  auto dismissed = dismiss_prompt_after(2s);
  const auto cleared = store.clear();
  ASSERT_EQ(dismissed.get(), 0);
  ASSERT_FALSE(cleared.has_value());
  EXPECT_TRUE(cleared.error().is<velmar_core::error::Keychain>());

  auto answered = answer_prompt_after(2s);  // unlocks for the check
  EXPECT_EQ(store.load().value(), (Tokens{"a1", "r1"}));
  ASSERT_EQ(answered.get(), 0);
}

}  // namespace
