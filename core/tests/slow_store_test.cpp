// A credential store that takes its time (a locked keyring waiting for its
// unlock prompt) never holds the caller, loses no sign-in and no sign-out.
#include <gtest/gtest.h>

#include <future>

#include "support/harness.hpp"
#include "support/slow_store.hpp"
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
  auto answer = std::async(std::launch::async, [&] {
    return client.request("GET", "/api/v1/profile", std::nullopt);
  });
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

TEST(SlowStore, ASignOutIsNotLostBehindAStuckSave) {
  auto server = crm();
  auto memory = velmar_core::auth::memory_store();
  ASSERT_TRUE(velmar_core::auth::TokenStore(velmar_test::kService, memory).save({"a0", "r0"}));
  const auto slow = std::make_shared<SlowStore>(0ms, memory);
  slow->writes_hang = true;  // the save of the sign-in never ends by itself
  velmar_core::api::ApiClient client(server.base_url(),
                                     velmar_core::auth::TokenStore(velmar_test::kService, slow),
                                     velmar_test::trusting_test_ca());
  ASSERT_TRUE(client.flush_store(5s));
  ASSERT_TRUE(client.login("a@b.ru", "pw").has_value());
  EXPECT_FALSE(client.flush_store(300ms));  // the save is stuck

  const auto start = std::chrono::steady_clock::now();
  client.logout();
  EXPECT_LT(since(start), 100ms);
  EXPECT_FALSE(client.is_authenticated());
  EXPECT_TRUE(client.flush_store(5s));  // the stuck save gave way to the sign-out
  EXPECT_EQ(slow->stopped_writes, 1);
  EXPECT_EQ(velmar_core::auth::TokenStore(velmar_test::kService, memory).load().value(),
            std::nullopt);
}

}  // namespace
