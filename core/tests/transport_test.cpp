// TLS verification, redirects, the base URL rule, time limits and
// connection reuse, against real loopback servers.
#include <gtest/gtest.h>

#include "support/harness.hpp"
#include "support/test_server.hpp"

namespace {

using velmar_test::make_harness;
using velmar_test::reply_json;
using velmar_test::Seen;
using velmar_test::TestServer;

TestServer::Scheme http = TestServer::Scheme::http;

TEST(Transport, RedirectsKeepTheTokenOnlyWithinTheOrigin) {
  TestServer other([](const Seen&, httplib::Response& response) {
    reply_json(response, 200, R"({"from":"other"})");
  });
  TestServer plain(
      [](const Seen&, httplib::Response& response) { reply_json(response, 200, "{}"); }, http);
  TestServer origin([&](const Seen& seen, httplib::Response& response) {
    if (seen.target == "/api/v1/elsewhere") {
      response.set_redirect(other.base_url() + "/api/v1/landing", 302);
    } else if (seen.target == "/api/v1/plain") {
      response.set_redirect(plain.base_url() + "/api/v1/landing", 307);
    } else if (seen.target == "/api/v1/moved") {
      response.set_redirect("/api/v1/here", 301);
    } else {
      reply_json(response, 200, R"({"from":"origin"})");
    }
  });
  auto h = make_harness(origin.base_url());

  // Same origin: followed, token kept.
  auto same = h.client->request("GET", "/api/v1/moved", std::nullopt);
  ASSERT_TRUE(same.has_value()) << same.error().message();
  EXPECT_EQ(same->dump(), R"({"from":"origin"})");
  EXPECT_EQ(origin.seen().back().header("Authorization"), "Bearer a1");

  // Another port is another origin: followed, token dropped.
  auto moved = h.client->request("GET", "/api/v1/elsewhere", std::nullopt);
  ASSERT_TRUE(moved.has_value()) << moved.error().message();
  EXPECT_EQ(moved->dump(), R"({"from":"other"})");
  ASSERT_EQ(other.count(), 1u);
  EXPECT_FALSE(other.seen().front().has("Authorization"));

  // From https down to plain http: not followed.
  auto downgraded = h.client->request("GET", "/api/v1/plain", std::nullopt);
  ASSERT_FALSE(downgraded.has_value());
  EXPECT_TRUE(downgraded.error().is<velmar_core::error::Network>());
  EXPECT_EQ(plain.count(), 0u);
}

TEST(Transport, CertificatesAreAlwaysVerified) {
  TestServer server(
      [](const Seen&, httplib::Response& response) { reply_json(response, 200, ""); });
  for (const std::string& ca : {velmar_test::test_certs().other_ca_file, std::string()}) {
    SCOPED_TRACE(ca.empty() ? "OS trust store" : "unrelated CA");
    velmar_core::api::ClientOptions options;
    options.ca_file = ca;
    auto h = make_harness(server.base_url(), velmar_core::auth::Tokens{"a1", "r1"},
                          velmar_core::auth::memory_store(), options);
    const auto result = h.client->request("GET", "/api/v1/objects", std::nullopt);
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().is<velmar_core::error::Network>());
    EXPECT_EQ(result.error().message().find("a1"), std::string::npos);
  }
  // By host name too: the certificate names 127.0.0.1 and localhost only.
  auto wrong_name = make_harness("https://127.0.0.2:" + std::to_string(server.port()));
  EXPECT_TRUE(wrong_name.client->request("GET", "/api/v1/x", std::nullopt)
                  .error()
                  .is<velmar_core::error::Network>());
  EXPECT_EQ(server.count(), 0u);
}

TEST(Transport, BaseUrlIsHttpsOrLoopbackHttp) {
  TestServer plain(
      [](const Seen&, httplib::Response& response) { reply_json(response, 200, "[]"); }, http);
  const std::string port = std::to_string(plain.port());
  for (const std::string& base : {"http://127.0.0.1:" + port, "http://localhost:" + port}) {
    SCOPED_TRACE(base);
    auto h = make_harness(base);
    const auto result = h.client->request("GET", "/api/v1/team", std::nullopt);
    ASSERT_TRUE(result.has_value()) << result.error().message();
    EXPECT_EQ(result->dump(), "[]");
  }
  for (const std::string& base : std::vector<std::string>{
           "http://crm.example.ru", "http://127.evil.example:" + port, "http://10.0.0.1:" + port,
           "ftp://127.0.0.1:" + port, "https://user:pw@crm.example.ru",
           "https://crm.example.ru?x=1", "crm.example.ru", ""}) {
    SCOPED_TRACE(base);
    auto h = make_harness(base);
    EXPECT_EQ(h.client->request("GET", "/api/v1/team", std::nullopt).error().message(),
              "неверный адрес сервера");
    EXPECT_EQ(h.client->login("a@b.ru", "pw").error().message(), "неверный адрес сервера");
  }
  EXPECT_EQ(plain.count(), 2u);
}

TEST(Transport, ConnectionsAreKeptAndReused) {
  TestServer server(
      [](const Seen&, httplib::Response& response) { reply_json(response, 200, "{}"); });
  auto h = make_harness(server.base_url());
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(h.client->request("GET", "/api/v1/objects", std::nullopt).has_value());
  }
  const auto seen = server.seen();
  for (const auto& s : seen) {
    EXPECT_EQ(s.remote_port, seen.front().remote_port);
  }
}

TEST(Transport, AStalledAnswerFailsAsNetwork) {
  TestServer server([](const Seen&, httplib::Response& response) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    reply_json(response, 200, "{}");
  });
  velmar_core::api::ClientOptions options = velmar_test::trusting_test_ca();
  options.stall_timeout = std::chrono::seconds(1);
  auto h = make_harness(server.base_url(), velmar_core::auth::Tokens{"a1", "r1"},
                        velmar_core::auth::memory_store(), options);
  const auto result = h.client->request("GET", "/api/v1/slow", std::nullopt);
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().is<velmar_core::error::Network>()) << result.error().message();
}

}  // namespace
