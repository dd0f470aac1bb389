// A credential store that takes its time (a locked keyring waiting for its
// unlock prompt) never holds the caller, loses no sign-in and no sign-out.
#include "support/slow_store.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "support/harness.hpp"
#include "support/test_server.hpp"

namespace {

using namespace std::chrono_literals;
using velmar_core::auth::Tokens;
using velmar_test::SlowStore;

velmar_test::TestServer crm() {
  return velmar_test::TestServer([](const velmar_test::Seen& seen, httplib::Response& response) {
    if (seen.target == "/api/v1/auth/login") {
      velmar_test::reply_json(response, 200, R"({"accessToken":"A","refreshToken":"R"})");
    } else if (seen.header("Authorization") == "Bearer a1") {
      velmar_test::reply_json(response, 200, R"({"id":1})");
    } else {
      velmar_test::reply_json(response, 401, "");
    }
  });
}

std::chrono::milliseconds since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start);
}

TEST(SlowStore, StartDoesNotWaitAndRequestsWaitForTheStoredPair) {
  auto server = crm();
  auto memory = velmar_core::auth::memory_store();
  ASSERT_TRUE(velmar_core::auth::TokenStore(velmar_test::kService, memory).save({"a1", "r1"}));
  const auto slow = std::make_shared<SlowStore>(5s, memory);

  const auto start = std::chrono::steady_clock::now();
  velmar_core::api::ApiClient client(server.base_url(),
                                     velmar_core::auth::TokenStore(velmar_test::kService, slow),
                                     velmar_test::trusting_test_ca());
  EXPECT_LT(since(start), 500ms);
  EXPECT_FALSE(client.is_loaded());

  std::promise<bool> loaded;
  client.when_loaded([&] { loaded.set_value(client.is_authenticated()); });
  // A request made meanwhile waits for the stored pair instead of failing.
  auto answer = std::async(std::launch::async,
                           [&] { return client.request("GET", "/api/v1/profile", std::nullopt); });
  auto signed_in = loaded.get_future();
  ASSERT_EQ(signed_in.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(signed_in.get());
  EXPECT_GE(since(start), 4900ms);
  const auto result = answer.get();
  ASSERT_TRUE(result.has_value()) << result.error().message();
  EXPECT_EQ(result->dump(), R"({"id":1})");
}

TEST(SlowStore, ASignInIsSavedAndTheCallerDoesNotWait) {
  auto server = crm();
  auto memory = velmar_core::auth::memory_store();
  const auto slow = std::make_shared<SlowStore>(2s, memory);
  velmar_core::api::ApiClient client(server.base_url(),
                                     velmar_core::auth::TokenStore(velmar_test::kService, slow),
                                     velmar_test::trusting_test_ca());
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(client.login("a@b.ru", "pw").has_value());
  EXPECT_TRUE(client.is_authenticated());
  EXPECT_LT(since(start), 1500ms);
  EXPECT_TRUE(client.flush_store(10s));
  EXPECT_EQ(velmar_core::auth::TokenStore(velmar_test::kService, memory).load().value(),
            (Tokens{"A", "R"}));
}

// A keyring locked while signed in: the save of a refreshed pair waits for
// the unlock prompt, and the user signs out instead of answering. The save
// is never given up (giving up a call that waits on a prompt can leave the
// store stuck for good): the sign-out waits behind it and wins.
TEST(SlowStore, ASignOutWaitsBehindASaveThatWaitsForThePrompt) {
  auto server = crm();
  auto memory = velmar_core::auth::memory_store();
  ASSERT_TRUE(velmar_core::auth::TokenStore(velmar_test::kService, memory).save({"a0", "r0"}));
  const auto slow = std::make_shared<SlowStore>(0ms, memory);
  slow->writes_hang = true;  // until the prompt is answered
  velmar_core::api::ApiClient client(server.base_url(),
                                     velmar_core::auth::TokenStore(velmar_test::kService, slow),
                                     velmar_test::trusting_test_ca());
  ASSERT_TRUE(client.flush_store(5s));
  ASSERT_TRUE(client.login("a@b.ru", "pw").has_value());
  EXPECT_FALSE(client.flush_store(300ms));  // the save waits for the prompt
  client.set_tokens(Tokens{"B", "RB"});     // overtaken by the sign-out below

  const auto start = std::chrono::steady_clock::now();
  client.logout();
  EXPECT_LT(since(start), 100ms);
  EXPECT_FALSE(client.is_authenticated());
  EXPECT_FALSE(client.flush_store(300ms));  // still behind the save

  slow->release_writes();  // the user answers the prompt
  EXPECT_TRUE(client.flush_store(5s));
  EXPECT_EQ(slow->stopped_writes.load(), 0);
  EXPECT_EQ(slow->written(), (std::vector<std::string>{R"({"access":"A","refresh":"R"})", ""}));
  EXPECT_EQ(velmar_core::auth::TokenStore(velmar_test::kService, memory).load().value(),
            std::nullopt);
}

// A store that, once armed, refuses the next change as busy (an earlier call
// still held it) and takes the rest.
class BusyOnce final : public velmar_core::auth::CredentialStore {
 public:
  explicit BusyOnce(std::shared_ptr<CredentialStore> inner) : inner_(std::move(inner)) {}

  void arm() { refused_ = false; }

  velmar_core::error::Result<std::optional<std::string>> read(const std::string& service,
                                                              const std::string& account,
                                                              std::stop_token stop) override {
    return inner_->read(service, account, stop);
  }
  velmar_core::error::Result<void> write(const std::string& service, const std::string& account,
                                         const std::string& secret, std::stop_token stop) override {
    if (refuse()) {
      return std::unexpected(busy());
    }
    return inner_->write(service, account, secret, stop);
  }
  velmar_core::error::Result<void> remove(const std::string& service, const std::string& account,
                                          std::stop_token stop) override {
    if (refuse()) {
      return std::unexpected(busy());
    }
    return inner_->remove(service, account, stop);
  }

 private:
  static velmar_core::error::ApiError busy() {
    return velmar_core::error::Keychain{.description = "busy", .busy = true};
  }
  bool refuse() { return !refused_.exchange(true); }

  std::shared_ptr<CredentialStore> inner_;
  std::atomic<bool> refused_ = true;
};

TEST(SlowStore, AChangeRefusedAsBusyIsStoredLater) {
  struct Case {
    const char* name;
    std::optional<Tokens> change;
  };
  for (const auto& c : {Case{"sign-in", Tokens{"A", "R"}}, Case{"sign-out", std::nullopt}}) {
    SCOPED_TRACE(c.name);
    const auto busy_once = std::make_shared<BusyOnce>(velmar_core::auth::memory_store());
    auto h = velmar_test::make_harness(velmar_test::kDeadServer, Tokens{"a0", "r0"}, busy_once);
    busy_once->arm();
    h.client->set_tokens(c.change);
    EXPECT_EQ(h.stored(), c.change);
  }
}

}  // namespace
