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

// Types the keyring's password into its unlock prompt once `delay` has
// passed, longer than any time limit a call might have had.
std::future<int> answer_prompt_after(std::chrono::seconds delay) {
  return std::async(std::launch::async, [delay] {
    std::this_thread::sleep_for(delay);
    const char* password = std::getenv("VELMAR_TEST_KEYRING_PASSWORD");
    const std::string command =
        "w=$(timeout 20 xdotool search --sync --onlyvisible --name 'Unlock Login Keyring' | "
        "head -1) && xdotool windowfocus --sync \"$w\" && xdotool mousemove --window \"$w\" 20 20 "
        "&& xdotool type --delay 20 '" +
        std::string(password ? password : "") + "' && xdotool key Return";
    return std::system(command.c_str());
  });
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
  velmar_core::api::ApiClient client(
      server.base_url(), TokenStore(service, velmar_core::auth::secret_service_store()),
      velmar_test::trusting_test_ca());
  ASSERT_TRUE(client.flush_store(10s));  // nothing stored yet: no prompt needed
  lock_keyring();

  auto answered = answer_prompt_after(5s);
  ASSERT_TRUE(client.login("a@b.ru", "pw").has_value());
  ASSERT_EQ(answered.get(), 0);
  EXPECT_TRUE(client.flush_store(20s));
  EXPECT_EQ(lookup(service), R"({"access":"A","refresh":"R"})");
}

}  // namespace
