// request: methods, bodies, answers turned into values or sentences, and what
// is refused before anything is sent.
#include <gtest/gtest.h>

#include "support/harness.hpp"
#include "support/test_server.hpp"

namespace {

using velmar_core::api::Json;
using velmar_test::make_harness;
using velmar_test::TestServer;

// One of value and error is set in each case. The text "null" in value means a successful JSON
// null, while an empty value means a refusal is expected.
struct AnswerCase {
  const char* name;
  int status;
  std::string body;
  std::optional<std::string> value;  // the JSON returned, dumped
  std::optional<std::string> error;  // else the sentence
};

// A success that is blank or not JSON becomes null. For a refusal the keys are tried in the order
// detail, title, message, and the first one present decides: if it is not text, as with a null
// detail beside a title, the search stops and the whole body is the sentence. A blank refusal
// gives the status number instead. Each invalid byte is replaced by U+FFFD, so \xff\xc3 becomes
// two of them.
const std::vector<AnswerCase> kAnswers = {
    {"no_content", 204, "", "null", {}},
    {"blank_200", 200, " \n\t \r\n", "null", {}},
    {"plain_text_200", 200, "готово", "null", {}},
    {"object_keeps_order",
     200,
     R"({"z":1,"a":[true,null],"m":"т"})",
     R"({"z":1,"a":[true,null],"m":"т"})",
     {}},
    {"invalid_utf8_replaced",
     200,
     "{\"name\":\"a\xff\xc3\"}",
     "{\"name\":\"a\xEF\xBF\xBD\xEF\xBF\xBD\"}",
     {}},
    {"detail_list_gives_body",
     422,
     R"({"detail":[{"loc":"email"}],"message":"плохо"})",
     {},
     R"({"detail":[{"loc":"email"}],"message":"плохо"})"},
    {"detail_before_title",
     404,
     R"({"title":"Не найдено","detail":"Объект 7 не найден"})",
     {},
     "Объект 7 не найден"},
    {"title_before_message", 404, R"({"message":"m","title":"Не найдено"})", {}, "Не найдено"},
    {"message_alone", 409, R"({"message":"Уже существует"})", {}, "Уже существует"},
    {"detail_null_stops_search",
     400,
     R"({"detail":null,"title":"T"})",
     {},
     R"({"detail":null,"title":"T"})"},
    {"array_gives_body", 400, R"(["detail"])", {}, R"(["detail"])"},
    {"empty_500", 500, "", {}, "Ошибка 500"},
    {"blank_502", 502, " \r\n ", {}, "Ошибка 502"},
    {"text_with_spaces_kept", 500, "  сервер упал  ", {}, "  сервер упал  "},
    {"invalid_utf8_in_refusal", 400, "bad \xff", {}, "bad \xEF\xBF\xBD"},
};

// A value deeper than the limit would overflow the stack when written out
// again, so it never becomes a value: a successful answer that deep is read
// as one that is not JSON (null), and a refusal keeps its text as the sentence.
TEST(Request, AnswersNestedTooDeeplyAreNeverValues) {
  // Builds depth arrays inside one another, so the text is twice as long as the depth.
  const auto nested = [](std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
  };
  // Plain text that only holds many brackets: as a refusal it has to come through whole.
  const std::string bracket_text = "ошибка разбора у " + std::string(300, '[') + " (строка 1)";
  struct Case {
    int status;
    std::string body;
    std::optional<std::string> value;  // the JSON returned, dumped; else the body is the sentence
  };
  // The limit lies between 256 and 257 levels. An object counts as a level too, so {"a":…} around
  // 256 arrays makes 257 and gives null, while 256 arrays alone are returned. Brackets inside a
  // string are not levels, so a thousand of them do no harm.
  const std::vector<Case> cases = {
      {200, nested(100000), "null"},
      {201, nested(257), "null"},
      {200, R"({"a":)" + nested(256) + "}", "null"},
      {200, nested(256), nested(256)},
      {200, R"({"text":")" + std::string(1000, '[') + R"("})",  // brackets in a string
       R"({"text":")" + std::string(1000, '[') + R"("})"},
      {500, nested(100000), {}},
      {400, bracket_text, {}},
      {422, R"({"detail":)" + nested(300) + "}", {}},
  };
  for (const auto& c : cases) {
    // Shortened, as some bodies are 200000 characters long and would flood the output.
    SCOPED_TRACE(std::to_string(c.status) + " " + c.body.substr(0, 20));
    TestServer server([&](const velmar_test::Seen&, httplib::Response& response) {
      velmar_test::reply_json(response, c.status, c.body);
    });
    auto h = make_harness(server.base_url());
    const auto result = h.client->request("GET", "/api/v1/objects", std::nullopt);
    if (c.value) {
      ASSERT_TRUE(result.has_value()) << result.error().message().substr(0, 100);
      EXPECT_EQ(result->dump(), *c.value);
    } else {
      // The sentence must equal the entire body, however long or deep it is.
      ASSERT_FALSE(result.has_value());
      EXPECT_TRUE(result.error().is<velmar_core::error::Message>());
      EXPECT_EQ(result.error().message(), c.body);
    }
  }
}

TEST(Request, AnswersBecomeValuesOrSentences) {
  TestServer server([](const velmar_test::Seen& seen, httplib::Response& response) {
    // The last part of the path is the index into kAnswers, so one server can serve the whole
    // table: "/api/v1/case/3" answers with the fourth entry.
    const auto index = std::stoul(seen.target.substr(seen.target.rfind('/') + 1));
    const auto& c = kAnswers.at(index);
    response.status = c.status;
    // An empty body is sent without a content type, as a real 204 would be.
    if (!c.body.empty()) {
      response.set_content(c.body, "application/json");
    }
  });
  auto h = make_harness(server.base_url());
  for (std::size_t i = 0; i < kAnswers.size(); ++i) {
    const auto& c = kAnswers[i];
    SCOPED_TRACE(c.name);
    const auto result = h.client->request("GET", "/api/v1/case/" + std::to_string(i), std::nullopt);
    if (c.value) {
      ASSERT_TRUE(result.has_value()) << result.error().message();
      EXPECT_EQ(result->dump(), *c.value);
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_TRUE(result.error().is<velmar_core::error::Message>());
      EXPECT_EQ(result.error().message(), *c.error);
    }
  }
}

// Method names are accepted in any letter case and go out in capitals, and the query reaches the
// server unchanged. Without a body there is no Content-Type, not even for POST.
TEST(Request, MethodsAndBodiesGoOutAsGiven) {
  TestServer server([](const velmar_test::Seen&, httplib::Response& response) {
    velmar_test::reply_json(response, 200, "{}");
  });
  auto h = make_harness(server.base_url());
  struct Case {
    const char* method;
    std::optional<Json> body;
    const char* wire_method;
  };
  const std::vector<Case> cases = {
      {"get", std::nullopt, "GET"},
      {"Post", Json::parse(R"({"title":"Квартира","price":5000000,"address":null})"), "POST"},
      {"put", Json::parse(R"({"z":0,"a":1})"), "PUT"},
      {"PATCH", Json::parse(R"([1,"два"])"), "PATCH"},
      {"delete", std::nullopt, "DELETE"},
      {"POST", std::nullopt, "POST"},
      {"options", std::nullopt, "OPTIONS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    const auto result = h.client->request(c.method, "/api/v1/objects?page=1&pageSize=20", c.body);
    ASSERT_TRUE(result.has_value()) << result.error().message();
    // request() has returned by now, so the last request recorded is the one just made. It is
    // copied, so it does not depend on the list it came from.
    const auto seen = server.seen().back();
    EXPECT_EQ(seen.method, c.wire_method);
    EXPECT_EQ(seen.target, "/api/v1/objects?page=1&pageSize=20");
    // "a1" is the access token the harness starts with when no other pair is given.
    EXPECT_EQ(seen.header("Authorization"), "Bearer a1");
    EXPECT_EQ(seen.header("Accept"), "*/*");
    if (c.body) {
      EXPECT_EQ(seen.body, c.body->dump());  // member order as given
      EXPECT_EQ(seen.header("Content-Type"), "application/json");
    } else {
      EXPECT_EQ(seen.body, "");
      EXPECT_FALSE(seen.has("Content-Type"));
    }
  }
}

// A path has to begin with exactly one slash and hold no spaces or control characters. In a URL,
// "@" or "//" can make the text after it the host, and a line break could start a new header.
TEST(Request, RefusedBeforeAnythingIsSent) {
  TestServer server([](const velmar_test::Seen&, httplib::Response& response) {
    velmar_test::reply_json(response, 200, "{}");
  });
  auto h = make_harness(server.base_url());
  struct Case {
    const char* method;
    // A std::string, so that a path can hold a zero byte. That case passes its length of 17
    // explicitly; built from the bare literal it would end after "/api/v1/objects" and be a valid
    // path.
    std::string path;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"", "/api/v1/objects", "неизвестный метод "},
      {"ge t", "/api/v1/objects", "неизвестный метод ge t"},
      {"получить", "/api/v1/objects", "неизвестный метод получить"},
      {"GET", "@evil.example/x", "неверный путь запроса"},
      {"GET", "//evil.example/x", "неверный путь запроса"},
      {"GET", "api/v1/objects", "неверный путь запроса"},
      {"GET", "", "неверный путь запроса"},
      {"GET", "/api/v1/objects?q=a b", "неверный путь запроса"},
      {"GET", "/api/v1/objects\r\nX-Injected: 1", "неверный путь запроса"},
      {"GET", std::string("/api/v1/objects\0x", 17), "неверный путь запроса"},
      {"GET", "/api/v1/\x7f", "неверный путь запроса"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + std::string(" ") + c.path);
    const auto result = h.client->request(c.method, c.path, std::nullopt);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), c.error);
  }
  // Counted on a live server, so zero means that nothing was sent, not that nothing could arrive.
  EXPECT_EQ(server.count(), 0u);

  // The same paths are refused by the file operations, and before the token
  // is looked at: a signed-out client gets the path error too.
  h.client->logout();
  EXPECT_EQ(h.client->download("//evil.example/x", "/tmp/x").error().message(),
            "неверный путь запроса");
  EXPECT_EQ(h.client->upload("@evil.example", "/etc/hostname", "file").error().message(),
            "неверный путь запроса");
  EXPECT_EQ(h.client->request("GET", "//evil.example", std::nullopt).error().message(),
            "неверный путь запроса");
  // The count covers the logout() above as well: it made no request to this server either.
  EXPECT_EQ(server.count(), 0u);
}

// The nullopt starts the harness without a token pair. The server is up, so the refusal has to
// come from the client itself, as Unauthorized and not as a network error.
TEST(Request, SignedOutSendsNothing) {
  TestServer server([](const velmar_test::Seen&, httplib::Response& response) {
    velmar_test::reply_json(response, 200, "{}");
  });
  auto h = make_harness(server.base_url(), std::nullopt);
  EXPECT_FALSE(h.client->is_authenticated());
  const auto result = h.client->request("GET", "/api/v1/objects", std::nullopt);
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().is<velmar_core::error::Unauthorized>());
  EXPECT_EQ(result.error().message(), "не авторизован");
  EXPECT_EQ(server.count(), 0u);
}

// A failed connection says nothing about the tokens, so the pair must remain both in the client
// and in the credential store; dropping it would sign the user out whenever the network fails.
TEST(Request, NoNetworkIsNetworkErrorAndKeepsThePair) {
  auto h = make_harness(velmar_test::kDeadServer);
  const auto result = h.client->request("GET", "/api/v1/objects", std::nullopt);
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().is<velmar_core::error::Network>());
  // Only the prefix is compared, since the rest describes the particular failure.
  EXPECT_TRUE(result.error().message().starts_with("сеть: ")) << result.error().message();
  EXPECT_EQ(h.client->access_token(), "a1");
  EXPECT_EQ(h.stored(), (velmar_core::auth::Tokens{"a1", "r1"}));
}

}  // namespace
