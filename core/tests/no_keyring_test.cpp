// Without a working Secret Service the program signs in and works for the
// run with the pair in memory, and no call hangs.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "support/harness.hpp"
#include "support/test_server.hpp"

namespace {

using velmar_core::auth::TokenStore;

velmar_test::TestServer sign_in_server() {
  return velmar_test::TestServer([](const velmar_test::Seen& seen, httplib::Response& response) {
    if (seen.target == "/api/v1/auth/login") {
      velmar_test::reply_json(response, 200, R"({"accessToken":"A","refreshToken":"R"})");
    } else {
      velmar_test::reply_json(response, 200, R"({"id":1})");
    }
  });
}

// Sign in, work, sign out, all with a credential store that fails every call.
void works_in_memory(const std::shared_ptr<velmar_core::auth::CredentialStore>& backend) {
  auto server = sign_in_server();
  TokenStore store(velmar_test::kService, backend);
  EXPECT_TRUE(store.load().error().is<velmar_core::error::Keychain>());
  EXPECT_TRUE(store.load().error().message().starts_with("keychain: "));
  EXPECT_TRUE(store.save({"a", "r"}).error().is<velmar_core::error::Keychain>());

  velmar_core::api::ApiClient client(server.base_url(), store, velmar_test::trusting_test_ca());
  EXPECT_FALSE(client.is_authenticated());
  ASSERT_TRUE(client.login("a@b.ru", "pw").has_value());
  EXPECT_TRUE(client.is_authenticated());
  const auto answer = client.request("GET", "/api/v1/profile", std::nullopt);
  ASSERT_TRUE(answer.has_value()) << answer.error().message();
  EXPECT_EQ(answer->dump(), R"({"id":1})");
  client.logout();
  EXPECT_FALSE(client.is_authenticated());
}

// DBUS_SESSION_BUS_ADDRESS leads nowhere (set by the test runner).
TEST(NoSecretService, SignInWorksForTheRun) {
  works_in_memory(velmar_core::auth::secret_service_store());
}

// A bus that accepts the connection and then never says a word.
class SilentBus {
 public:
  SilentBus() : folder_(), fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (folder_.path() / "bus").string();
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(fd_, 16), 0);  // connections wait in the backlog, unanswered
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + path).c_str(), 1);
  }
  ~SilentBus() { ::close(fd_); }

 private:
  velmar_test::TempDir folder_;
  int fd_;
};

TEST(SilentSecretService, NothingHangsAndSignInWorks) {
  SilentBus bus;
  const auto started = std::chrono::steady_clock::now();
  works_in_memory(velmar_core::auth::secret_service_store(std::chrono::milliseconds(300)));
  // A generous bound: without time limits this would never return.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

}  // namespace
