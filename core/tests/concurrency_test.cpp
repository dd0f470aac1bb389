// Many requests meeting a 401 at once share one refresh, even against a
// server that rotates refresh tokens and revokes them all on reuse.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <latch>
#include <thread>

#include "support/harness.hpp"
#include "support/test_server.hpp"

namespace {

using velmar_test::reply_json;
using velmar_test::Seen;

constexpr int kThreads = 16;

// Issues numbered pairs; a refresh token works once, and presenting a used
// one revokes the whole family (the session is over).
class RotatingServer {
 public:
  velmar_test::TestServer server{[this](const Seen& seen, httplib::Response& response) {
    std::unique_lock lock(mutex_);
    if (seen.target == "/api/v1/auth/refresh") {
      ++refreshes_;
      const auto body = velmar_core::api::Json::parse(seen.body);
      if (revoked_ || body["refreshToken"] != "r" + std::to_string(generation_)) {
        revoked_ = true;
        reply_json(response, 401, R"({"detail":"refresh token reused"})");
        return;
      }
      ++generation_;
      expired_ = false;
      lock.unlock();
      // Keep the refresh in flight long enough for the others to pile up.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      reply_json(response, 200,
                 R"({"accessToken":"a)" + std::to_string(generation_) + R"(","refreshToken":"r)" +
                     std::to_string(generation_) + R"("})");
      return;
    }
    const bool valid = !revoked_ && !expired_ &&
                       seen.header("Authorization") == "Bearer a" + std::to_string(generation_);
    if (!valid) {
      // Hold every refusal until the whole crowd has been refused, so that
      // all of them meet the 401 at the same time.
      ++refused_;
      gathered_.notify_all();
      gathered_.wait_for(lock, std::chrono::seconds(5), [&] { return refused_ % kThreads == 0; });
    }
    reply_json(response, valid ? 200 : 401, valid ? R"({"ok":true})" : "");
  }};

  // The current access token stops working (as at its expiry time) until
  // the next refresh issues a new one.
  void expire_access() {
    std::lock_guard lock(mutex_);
    expired_ = true;
  }
  int refused() {
    std::lock_guard lock(mutex_);
    return refused_;
  }
  int refreshes() {
    std::lock_guard lock(mutex_);
    return refreshes_;
  }
  bool revoked() {
    std::lock_guard lock(mutex_);
    return revoked_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable gathered_;
  int refused_ = 0;
  int generation_ = 1;
  int refreshes_ = 0;
  bool revoked_ = false;
  bool expired_ = false;
};

TEST(Concurrency, SixteenRequestsMeetingA401ShareOneRefresh) {
  RotatingServer backend;
  auto h = velmar_test::make_harness(backend.server.base_url());
  constexpr int kRounds = 3;

  for (int round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE(round);
    backend.expire_access();
    std::latch start(kThreads);
    std::atomic<int> succeeded = 0;
    std::vector<std::string> failures(kThreads);
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        const auto result = h.client->request("GET", "/api/v1/objects", std::nullopt);
        if (result) {
          ++succeeded;
        } else {
          failures[i] = result.error().message();
        }
      });
    }
    threads.clear();
    EXPECT_EQ(succeeded.load(), kThreads) << failures[0];
    EXPECT_EQ(backend.refused(), round * kThreads);
    EXPECT_EQ(backend.refreshes(), round);
    EXPECT_FALSE(backend.revoked());
    EXPECT_TRUE(h.client->is_authenticated());
    EXPECT_EQ(h.client->access_token(), "a" + std::to_string(round + 1));
    EXPECT_EQ(h.stored(), (velmar_core::auth::Tokens{"a" + std::to_string(round + 1),
                                                     "r" + std::to_string(round + 1)}));
  }
}

}  // namespace
