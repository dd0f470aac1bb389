#include "http/engine.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "support/test_server.hpp"
#include "velmar_core/event_loop.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using velmar_core::http::Engine;
using velmar_core::loop::PollLoop;
using velmar_test::TestServer;

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;

Easy get(const std::string& url) {
  Easy handle(curl_easy_init());
  curl_easy_setopt(handle.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(
      handle.get(), CURLOPT_WRITEFUNCTION,
      +[](char*, std::size_t size, std::size_t count, void*) { return size * count; });
  return handle;
}

// Runs the loop until the transfer has finished or 5 s have passed.
std::optional<CURLcode> run_to_end(PollLoop& loop, Engine& engine, CURL* handle) {
  std::optional<CURLcode> code;
  EXPECT_TRUE(engine.add(handle, [&code](CURLcode c) { code = c; }));
  const auto until = Clock::now() + std::chrono::seconds(5);
  loop.run_until([&] { return code.has_value() || Clock::now() >= until; });
  return code;
}

// `finish` runs from the loop, never inside add(), even for a transfer that
// ends the moment it starts: callers set up after add() returns.
TEST(Engine, ATransferEndingAtOnceFinishesFromTheLoop) {
  int closed_port = 0;
  {
    TestServer gone([](const velmar_test::Seen&, httplib::Response&) {}, TestServer::Scheme::http);
    closed_port = gone.port();
  }
  struct Case {
    const char* name;
    std::string url;
  };
  const Case cases[] = {
      {"unknown scheme", "nope://127.0.0.1/"},
      {"refused connection", "http://127.0.0.1:" + std::to_string(closed_port) + "/"},
  };
  for (const Case& c : cases) {
    PollLoop loop;
    Engine engine(loop);
    Easy handle = get(c.url);
    std::optional<CURLcode> code;
    ASSERT_TRUE(engine.add(handle.get(), [&code](CURLcode result) { code = result; })) << c.name;
    EXPECT_FALSE(code.has_value()) << c.name << ": finished inside add()";
    const auto until = Clock::now() + std::chrono::seconds(5);
    loop.run_until([&] { return code.has_value() || Clock::now() >= until; });
    ASSERT_TRUE(code.has_value()) << c.name;
    EXPECT_NE(*code, CURLE_OK) << c.name;
  }
}

// A request on a kept connection leaves inside add(), not a turn of the
// loop later: the server sees it while the loop is not running.
TEST(Engine, ARequestOnAKeptConnectionLeavesAtOnce) {
  TestServer server(
      [](const velmar_test::Seen&, httplib::Response& response) {
        velmar_test::reply_json(response, 200, "{}");
      },
      TestServer::Scheme::http);
  PollLoop loop;
  Engine engine(loop);
  const std::string url = server.base_url() + "/api/v1/ping";
  Easy first = get(url);
  ASSERT_EQ(run_to_end(loop, engine, first.get()), CURLE_OK);
  ASSERT_EQ(server.count(), 1U);

  Easy second = get(url);
  ASSERT_TRUE(engine.add(second.get(), [](CURLcode) {}));
  const auto until = Clock::now() + std::chrono::seconds(2);
  while (server.count() < 2 && Clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(server.count(), 2U) << "the request waited for the loop";
  engine.remove(second.get());
}

}  // namespace
