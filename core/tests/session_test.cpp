// Sign-in, refresh after a 401, sign-out, and what each leaves in the store.
#include <gtest/gtest.h>

#include <future>

#include "support/harness.hpp"
#include "support/test_server.hpp"

namespace {

using velmar_core::auth::Tokens;
using velmar_test::make_harness;
using velmar_test::reply_json;
using velmar_test::Seen;
using velmar_test::TestServer;

constexpr const char* kLogin = "/api/v1/auth/login";
// Handlers below tell a refresh from every other request by exact equality with this target, so a
// changed path would send refreshes down the wrong branch.
constexpr const char* kRefresh = "/api/v1/auth/refresh";

// `error` is matched as a prefix of the message, so a bare "сеть:" accepts any wording that
// follows it.
struct LoginCase {
  const char* name;
  int status;
  std::string body;
  std::optional<std::string> error;  // nullopt: signed in as A/R
};

// Every case starts with the pair old-a/old-r already stored. A success must replace both tokens
// in the client and in the store, and a failure must leave both as they were; an empty start could
// not show the second.
TEST(Login, StatusesAndAnswers) {
  const std::vector<LoginCase> cases = {
      {"ok", 200, R"({"accessToken":"A","refreshToken":"R","expiresIn":900})", {}},
      {"ok_without_expiry", 200, R"({"refreshToken":"R","accessToken":"A","role":"agent"})", {}},
      {"ok_expiry_null", 200, R"({"accessToken":"A","refreshToken":"R","expiresIn":null})", {}},
      {"ok_expiry_text", 200, R"({"accessToken":"A","refreshToken":"R","expiresIn":"15m"})", {}},
      {"wrong_password", 401, R"({"detail":"bad"})", "Неверный email или пароль."},
      {"no_desktop_access", 403, "",
       "Нет доступа к приложению. Обратитесь к администратору агентства."},
      {"server_error_body_not_read", 500, "секретная трассировка",
       "сеть: сервер ответил статусом 500"},
      {"missing_refresh_token", 200, R"({"accessToken":"A"})", "сеть:"},
      {"token_not_text", 200, R"({"accessToken":7,"refreshToken":"R"})", "сеть:"},
      {"not_json", 200, "<html>", "сеть:"},
      {"empty", 200, "", "сеть:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The handler gives the case's answer to any path, so the target has to be checked separately
    // from the recorded request.
    TestServer server(
        [&](const Seen&, httplib::Response& response) { reply_json(response, c.status, c.body); });
    auto h = make_harness(server.base_url(), Tokens{"old-a", "old-r"});
    // The quotes in the password must arrive escaped in the JSON body, while the Cyrillic letters
    // go through as they are.
    const auto result = h.client->login("агент@example.ru", "p@ss \"слово\"");

    // Exactly one request, even for the 401 case: a refused sign-in is not treated as an expired
    // token, although a refresh token is at hand. The assertion also guards front() below against
    // an empty list.
    ASSERT_EQ(server.count(), 1u);
    const auto seen = server.seen().front();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.target, kLogin);
    // The client holds old-a at this point, yet a sign-in must not carry it.
    EXPECT_FALSE(seen.has("Authorization"));
    EXPECT_EQ(seen.body,
              R"({"email":"агент@example.ru","password":"p@ss \"слово\"","deviceId":"desktop"})");
    if (!c.error) {
      ASSERT_TRUE(result.has_value()) << result.error().message();
      EXPECT_EQ(h.client->access_token(), "A");
      EXPECT_EQ(h.client->refresh_token(), "R");
      // stored() flushes the client's pending changes before it loads, so this compares the
      // finished write and not a race with it.
      EXPECT_EQ(h.stored(), (Tokens{"A", "R"}));
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_TRUE(result.error().message().starts_with(*c.error)) << result.error().message();
      // Matters for the 500 case, whose body contains this word: the message may give the status
      // but not the server's text.
      EXPECT_EQ(result.error().message().find("секретная"), std::string::npos);
      EXPECT_EQ(h.client->access_token(), "old-a");  // a failed sign-in changes nothing
      EXPECT_EQ(h.stored(), (Tokens{"old-a", "old-r"}));
    }
  }
}

// A refused connection is reported as a Network error and says nothing about the old session, so
// the default pair a1/r1 survives in the client and in the store.
TEST(Login, NoNetworkKeepsThePair) {
  auto h = make_harness(velmar_test::kDeadServer);
  const auto result = h.client->login("a@b.ru", "pw");
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().is<velmar_core::error::Network>());
  EXPECT_TRUE(h.client->is_authenticated());
  EXPECT_EQ(h.stored(), (Tokens{"a1", "r1"}));
}

// A server whose objects answer 200 only to the access token it last issued.
class TokenServer {
 public:
  // With the defaults a refresh succeeds and hands out a2/r2. A non-empty body or a status other
  // than 200 replaces that answer: (502, "") sends an empty 502, and (200, body) sends that body
  // as it stands.
  explicit TokenServer(int refresh_status = 200, std::string refresh_body = "")
      : refresh_status_(refresh_status), refresh_body_(std::move(refresh_body)) {}

  // The handler reads the other members through `this` on each request, so the object must stay at
  // one address while its server runs. Whatever a refresh answered, the other paths accept only
  // "Bearer a2"; a client that starts with a1 therefore gets a 401 first.
  TestServer server{[this](const Seen& seen, httplib::Response& response) {
    if (seen.target == kRefresh) {
      if (!refresh_body_.empty() || refresh_status_ != 200) {
        reply_json(response, refresh_status_, refresh_body_);
        return;
      }
      reply_json(response, 200, R"({"accessToken":"a2","refreshToken":"r2","expiresIn":60})");
      return;
    }
    if (seen.header("Authorization") == "Bearer a2") {
      reply_json(response, 200, R"({"items":[],"total":0})");
    } else {
      reply_json(response, 401, on_401);
    }
  }};
  // Sent with the 401 that sets off a refresh. When that refresh fails, the tests expect the
  // refresh's own error instead of this text.
  std::string on_401 = R"({"detail":"токен истёк"})";

 private:
  int refresh_status_;
  std::string refresh_body_;
};

// The full path: a1 gets a 401, r1 is exchanged for a2/r2, and the same request is repeated with
// a2 and gets its 200.
TEST(Refresh, A401RefreshesOnceAndRepeats) {
  TokenServer backend;
  auto h = make_harness(backend.server.base_url());
  // The method is given in lower case on purpose for the check below that it reaches the server as
  // GET.
  const auto result = h.client->request("get", "/api/v1/objects", std::nullopt);
  ASSERT_TRUE(result.has_value()) << result.error().message();
  EXPECT_EQ(result->dump(), R"({"items":[],"total":0})");

  const auto seen = backend.server.seen();
  // Stops the test here if the count differs, because the indexes below need all three entries.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].header("Authorization"), "Bearer a1");
  EXPECT_EQ(seen[1].target, kRefresh);
  EXPECT_EQ(seen[1].body, R"({"refreshToken":"r1","deviceId":"desktop"})");
  EXPECT_FALSE(seen[1].has("Authorization"));
  EXPECT_EQ(seen[2].header("Authorization"), "Bearer a2");
  EXPECT_EQ(seen[2].method, "GET");
  EXPECT_EQ(h.stored(), (Tokens{"a2", "r2"}));
}

// This server refuses a2 as well, so a client that refreshed on each 401 would loop. The three
// requests are the DELETE, one refresh and the repeated DELETE. The refresh itself succeeded, so
// the user stays signed in and gets the last answer's error: its `detail`, or "Ошибка 401" when
// the body is empty.
TEST(Refresh, A401OnTheRepeatIsNotRefreshedAgain) {
  struct Case {
    std::string body;
    std::string error;
  };
  for (const auto& c :
       {Case{R"({"detail":"нет доступа"})", "нет доступа"}, Case{"", "Ошибка 401"}}) {
    TestServer server([&](const Seen& seen, httplib::Response& response) {
      if (seen.target == kRefresh) {
        reply_json(response, 200, R"({"accessToken":"a2","refreshToken":"r2"})");
      } else {
        reply_json(response, 401, c.body);
      }
    });
    auto h = make_harness(server.base_url());
    const auto result = h.client->request("DELETE", "/api/v1/objects/7", std::nullopt);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), c.error);
    EXPECT_EQ(server.count(kRefresh), 1u);
    EXPECT_EQ(server.count(), 3u);
    EXPECT_TRUE(h.client->is_authenticated());
  }
}

TEST(Refresh, RefusalSignsOutAndDeletesTheStoredItem) {
  for (int status : {400, 401, 403}) {
    SCOPED_TRACE(status);
    TokenServer backend(status, R"({"detail":"refresh token revoked"})");
    auto h = make_harness(backend.server.base_url());
    const auto result = h.client->request("GET", "/api/v1/objects", std::nullopt);
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().is<velmar_core::error::Unauthorized>());
    EXPECT_EQ(result.error().message(), "не авторизован");
    EXPECT_FALSE(h.client->is_authenticated());
    // The removal reaches the store after the client has already dropped the pair, so wait for it
    // before reading the backend directly.
    EXPECT_TRUE(h.client->flush_store(std::chrono::seconds(10)));
    // Reads the backend rather than using stored(), which gives nullopt for a failed load too;
    // here value() requires the read itself to succeed and find no item.
    EXPECT_EQ(h.backend->read(velmar_test::kService, "tokens", {}).value(), std::nullopt);
    // The two are the original request and the refused refresh.
    EXPECT_EQ(backend.server.count(), 2u);  // no repeat

    // Every later request fails the same way without reaching the server.
    EXPECT_EQ(h.client->request("GET", "/api/v1/objects", std::nullopt).error().message(),
              "не авторизован");
    EXPECT_EQ(backend.server.count(), 2u);
  }
}

// Only a refusal of the refresh token itself signs out. A proxy that is
// down or a server that asks to slow down says nothing about the session:
// the pair stays, and the request fails with the answer's sentence.
TEST(Refresh, ATransientFailureKeepsThePair) {
  struct Case {
    int status;
    std::string body;
    std::string error;
  };
  // Each body makes the message come from a different place: the status number for an empty body,
  // the plain text itself, the JSON `detail`, and the JSON `title`.
  const std::vector<Case> cases = {
      {502, "", "Ошибка 502"},
      {503, "Service Unavailable", "Service Unavailable"},
      {429, R"({"detail":"Слишком много запросов"})", "Слишком много запросов"},
      {500, R"({"title":"сбой"})", "сбой"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    TokenServer backend(c.status, c.body);
    auto h = make_harness(backend.server.base_url());
    const auto result = h.client->request("GET", "/api/v1/objects", std::nullopt);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), c.error);
    EXPECT_TRUE(h.client->is_authenticated());
    EXPECT_EQ(h.client->refresh_token(), "r1");
    EXPECT_EQ(h.stored(), (Tokens{"a1", "r1"}));

    // The next request tries again with the same pair.
    EXPECT_FALSE(h.client->request("GET", "/api/v1/objects", std::nullopt).has_value());
    // Each request gets a 401 for a1 and then tries one refresh. A failed refresh is followed by
    // no repeat, which is why the last request seen is the refresh, still sent with r1.
    EXPECT_EQ(backend.server.count(kRefresh), 2u);
    EXPECT_EQ(backend.server.seen().back().body, R"({"refreshToken":"r1","deviceId":"desktop"})");
  }
}

TEST(Refresh, BadAnswerOrNoNetworkLeavesThePair) {
  // A 200 without a refresh token counts as a Network error, not a refusal. The a2 it does contain
  // must not be taken alone, or the client would hold a2 beside the old r1.
  TokenServer backend(200, R"({"accessToken":"a2"})");
  auto h = make_harness(backend.server.base_url());
  const auto result = h.client->request("GET", "/api/v1/objects", std::nullopt);
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().is<velmar_core::error::Network>());
  EXPECT_EQ(h.stored(), (Tokens{"a1", "r1"}));
  EXPECT_EQ(h.client->refresh_token(), "r1");

  auto offline = make_harness(velmar_test::kDeadServer);
  // Calls refresh() directly: with nothing listening, an ordinary request would fail on its own
  // connection and never get as far as a refresh.
  const auto refreshed = offline.client->refresh();
  ASSERT_FALSE(refreshed.has_value());
  EXPECT_TRUE(refreshed.error().is<velmar_core::error::Network>());
  EXPECT_EQ(offline.stored(), (Tokens{"a1", "r1"}));
  EXPECT_EQ(offline.client->access_token(), "a1");
}

TEST(Refresh, AnExpiryOfAnyKindIsAccepted) {
  for (const char* expiry : {"null", "\"soon\"", "[]"}) {
    SCOPED_TRACE(expiry);
    // The expiry is spliced in as raw JSON, so "\"soon\"" becomes "expiresIn":"soon" and "[]" an
    // array. None of them may spoil the pair that comes with it.
    TokenServer backend(
        200, std::string(R"({"accessToken":"a2","refreshToken":"r2","expiresIn":)") + expiry + "}");
    auto h = make_harness(backend.server.base_url());
    const auto result = h.client->request("GET", "/api/v1/objects", std::nullopt);
    ASSERT_TRUE(result.has_value()) << result.error().message();
    EXPECT_EQ(h.stored(), (Tokens{"a2", "r2"}));
  }
}

// With no refresh token to send, the error is decided locally, and the server must see no request
// at all.
TEST(Refresh, WithoutAPairIsUnauthorizedAndSendsNothing) {
  TokenServer backend;
  auto h = make_harness(backend.server.base_url(), std::nullopt);
  EXPECT_TRUE(h.client->refresh().error().is<velmar_core::error::Unauthorized>());
  EXPECT_EQ(backend.server.count(), 0u);
}

// A refusal that arrives after a sign-in stored a newer pair must not sign
// that newer pair out.
TEST(Refresh, LateRefusalKeepsANewerPair) {
  // Holds back the refresh answer until the sign-in is complete, which fixes the order of the two
  // answers.
  std::promise<void> signed_in;
  auto signed_in_future = signed_in.get_future().share();
  TestServer server([&](const Seen& seen, httplib::Response& response) {
    if (seen.target == kRefresh) {
      signed_in_future.wait();
      reply_json(response, 401, "");
    } else {
      reply_json(response, 200, R"({"accessToken":"a9","refreshToken":"r9"})");
    }
  });
  auto h = make_harness(server.base_url());
  auto refreshing = std::async(std::launch::async, [&] { return h.client->refresh(); });
  // Wait until the refresh has reached the server, so that it was sent for the old pair. If the
  // sign-in ran first, the refresh would use r9 and the test would no longer cover a late refusal.
  while (server.count(kRefresh) == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Has to finish while the refresh is still unanswered, so a sign-in must not wait for a refresh
  // in flight.
  ASSERT_TRUE(h.client->login("a@b.ru", "pw").has_value());
  signed_in.set_value();

  const auto refused = refreshing.get();
  ASSERT_FALSE(refused.has_value());
  // The caller of the refresh still learns that it was refused; only the newer pair a9/r9 is left
  // untouched.
  EXPECT_TRUE(refused.error().is<velmar_core::error::Unauthorized>());
  EXPECT_EQ(h.client->access_token(), "a9");
  EXPECT_EQ(h.stored(), (Tokens{"a9", "r9"}));
}

// A new pair that arrives after a sign-out must not sign the user back in:
// the answer belongs to a session that is over.
TEST(Refresh, LateSuccessAfterSignOutStaysSignedOut) {
  std::promise<void> signed_out;
  auto signed_out_future = signed_out.get_future().share();
  TestServer server([&](const Seen& seen, httplib::Response& response) {
    if (seen.target == kRefresh) {
      signed_out_future.wait();
      reply_json(response, 200, R"({"accessToken":"a2","refreshToken":"r2"})");
    } else {
      reply_json(response, 200, R"({"ok":true})");
    }
  });
  auto h = make_harness(server.base_url());
  auto refreshing = std::async(std::launch::async, [&] { return h.client->refresh(); });
  // The refresh must be under way before the sign-out; otherwise there would be no pair left to
  // refresh and no late answer to test.
  while (server.count(kRefresh) == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  h.client->logout();
  signed_out.set_value();
  // What the late refresh returns is left open. get() is needed to be sure its answer has been
  // handled before the state is checked.
  static_cast<void>(refreshing.get());

  EXPECT_FALSE(h.client->is_authenticated());
  EXPECT_EQ(h.client->access_token(), std::nullopt);
  EXPECT_TRUE(h.client->flush_store(std::chrono::seconds(10)));
  EXPECT_EQ(h.backend->read(velmar_test::kService, "tokens", {}).value(), std::nullopt);
  EXPECT_EQ(h.client->request("GET", "/api/v1/objects", std::nullopt).error().message(),
            "не авторизован");
  // The one request is the refresh: the request after the sign-out fails without being sent.
  EXPECT_EQ(server.count(), 1u);
}

// A 401 that came back with a token that has since been replaced (by another
// request's refresh, or a new sign-in) just repeats with the new one.
TEST(Refresh, A401ForAReplacedTokenRepeatsWithoutRefreshing) {
  std::promise<void> replaced;
  auto replaced_future = replaced.get_future().share();
  // The a1 request is held until the pair has been replaced. A refresh carries no Authorization
  // header, so it would land in the 500 branch and fail the request.
  TestServer server([&](const Seen& seen, httplib::Response& response) {
    if (seen.header("Authorization") == "Bearer a1") {
      replaced_future.wait();
      reply_json(response, 401, "");
    } else if (seen.header("Authorization") == "Bearer a2") {
      reply_json(response, 200, R"({"ok":true})");
    } else {
      reply_json(response, 500, "");
    }
  });
  auto h = make_harness(server.base_url());
  auto requesting = std::async(std::launch::async, [&] {
    return h.client->request("GET", "/api/v1/objects", std::nullopt);
  });
  // The request must have left with a1 before set_tokens() runs, or it would go out with a2 and
  // never meet a 401.
  while (server.count() == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  h.client->set_tokens(Tokens{"a2", "r2"});
  replaced.set_value();

  const auto result = requesting.get();
  ASSERT_TRUE(result.has_value()) << result.error().message();
  EXPECT_EQ(server.count(kRefresh), 0u);
  // The two are the attempt with a1 and its repeat with a2.
  EXPECT_EQ(server.count(), 2u);
}

// The client forgets the pair at once, with no server to answer it; the stored item goes later,
// hence the flush before the read.
TEST(Logout, NeedsNoNetworkAndDeletesTheItem) {
  auto h = make_harness(velmar_test::kDeadServer);
  h.client->logout();
  EXPECT_FALSE(h.client->is_authenticated());
  EXPECT_EQ(h.client->access_token(), std::nullopt);
  EXPECT_TRUE(h.client->flush_store(std::chrono::seconds(10)));
  EXPECT_EQ(h.backend->read(velmar_test::kService, "tokens", {}).value(), std::nullopt);
}

TEST(SetTokens, IsStoredAndSeenByTheNextClient) {
  auto h = make_harness(velmar_test::kDeadServer, std::nullopt);
  h.client->set_tokens(Tokens{"x", "y"});
  // Besides comparing the pair, this flushes the first client's write, so the second client cannot
  // read the store too early.
  EXPECT_EQ(h.stored(), (Tokens{"x", "y"}));
  // Built over the same backend as the first client, as a later run of the program would be; its
  // flush then waits until the stored pair has been read.
  velmar_core::api::ApiClient next(velmar_test::kDeadServer, h.store());
  EXPECT_TRUE(next.flush_store(std::chrono::seconds(10)));
  EXPECT_TRUE(next.is_authenticated());
  EXPECT_EQ(next.refresh_token(), "y");
}

}  // namespace
