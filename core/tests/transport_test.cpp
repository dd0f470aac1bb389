// TLS verification, redirects, the base URL rule, time limits and
// connection reuse, against real loopback servers.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>

#include "support/harness.hpp"
#include "support/test_server.hpp"

namespace {

using velmar_test::make_harness;
using velmar_test::reply_json;
using velmar_test::Seen;
using velmar_test::TestServer;

// Passed as a second argument to start a server in plain HTTP; servers built without it speak TLS.
TestServer::Scheme http = TestServer::Scheme::http;

// Three servers play the parts: `origin` answers the client and hands out redirects, while `other`
// and `plain` exist to be pointed at and must end with a count of zero. The order matters, since
// `origin`'s handler holds references to both: declared last, it is destroyed first.
TEST(Transport, RedirectsAreFollowedOnlyWithinTheOrigin) {
  TestServer other([](const Seen&, httplib::Response& response) {
    reply_json(response, 200, R"({"from":"other"})");
  });
  TestServer plain(
      [](const Seen&, httplib::Response& response) { reply_json(response, 200, "{}"); }, http);
  TestServer origin([&](const Seen& seen, httplib::Response& response) {
    if (seen.target == "/api/v1/plain") {
      response.set_redirect(plain.base_url() + "/api/v1/landing", 307);
    } else if (seen.target == "/api/v1/moved") {
      response.set_redirect("/api/v1/here", 301);
    } else if (seen.target == "/api/v1/kept") {
      response.set_redirect("/api/v1/here", 307);
    } else if (seen.target == "/api/v1/seen-other") {
      // The target with a slash added, "/api/v1/seen-other/", is a different string, so it falls
      // into the answering branch below instead of redirecting again.
      response.set_redirect(seen.target + "/", 303);
    } else if (seen.target == "/api/v1/stale") {
      response.status = 401;  // the request then refreshes
    } else if (seen.target == "/api/v1/here" || seen.target == "/api/v1/seen-other/") {
      reply_json(response, 200, R"({"from":"origin"})");
    } else {
      // Sign-in, refresh and every other address lead to the other server,
      // with the status named last in the path (or 307).
      const auto slash = seen.target.rfind('/');
      // Every target starts with a slash, so `rfind` finds one. "/api/v1/a/302" gives 302, while
      // "/api/v1/auth/refresh" ends in a word, for which `atoi` gives 0 and the next line picks
      // 307.
      const int status = std::atoi(seen.target.c_str() + slash + 1);
      response.set_redirect(other.base_url() + "/api/v1/landing", status >= 300 ? status : 307);
    }
  });
  auto h = make_harness(origin.base_url());

  // Same origin: followed, token kept; a 307 sends the body again.
  auto same = h.client->request("GET", "/api/v1/moved", std::nullopt);
  ASSERT_TRUE(same.has_value()) << same.error().message();
  EXPECT_EQ(same->dump(), R"({"from":"origin"})");
  // `back()` is the last request the server saw, here the one sent to the redirect's address, so
  // this checks the token after the hop and not before it.
  EXPECT_EQ(origin.seen().back().header("Authorization"), "Bearer a1");
  auto kept = h.client->request("POST", "/api/v1/kept", velmar_core::api::Json{{"price", 100}});
  ASSERT_TRUE(kept.has_value()) << kept.error().message();
  EXPECT_EQ(origin.seen().back().method, "POST");
  EXPECT_EQ(origin.seen().back().body, R"({"price":100})");
  EXPECT_EQ(origin.seen().back().header("Authorization"), "Bearer a1");
  // A 303 asks for the result with a GET, so unlike the 307 above the second request must have
  // dropped both the POST method and its body.
  auto see_other =
      h.client->request("POST", "/api/v1/seen-other", velmar_core::api::Json{{"a", 1}});
  ASSERT_TRUE(see_other.has_value()) << see_other.error().message();
  EXPECT_EQ(origin.seen().back().method, "GET");
  EXPECT_EQ(origin.seen().back().body, "");

  // Another port or scheme is another origin: nothing is sent there, and the
  // request fails with one sentence.
  velmar_test::TempDir folder;
  const auto photo = folder.path() / "photo.jpg";
  // The unnamed stream is closed at the end of this statement, which puts the bytes on disk before
  // the upload case reads them.
  std::ofstream(photo) << "photo-bytes";
  const std::string elsewhere =
      "сеть: сервер перенаправил запрос на другой адрес; туда запрос не отправлен";
  struct Case {
    const char* what;
    // Held as a function so that each request is sent inside the loop, under its own trace, and
    // not while the table is being built.
    std::function<std::optional<velmar_core::error::ApiError>()> send;
  };
  // Turns any kind of result into "the error, or nothing on success". It is generic so that one
  // helper serves requests, uploads and downloads alike.
  const auto failure = [](const auto& result) {
    return result ? std::nullopt : std::optional(result.error());
  };
  const std::vector<Case> cases = {
      {"GET 302", [&] { return failure(h.client->request("GET", "/api/v1/a/302", {})); }},
      {"POST 307",
       [&] {
         return failure(
             h.client->request("POST", "/api/v1/a/307", velmar_core::api::Json{{"x", 1}}));
       }},
      {"PUT 308",
       [&] {
         return failure(
             h.client->request("PUT", "/api/v1/a/308", velmar_core::api::Json{{"x", 1}}));
       }},
      {"upload 307",
       [&] { return failure(h.client->upload("/api/v1/photos/307", photo, "file")); }},
      {"download 302",
       [&] { return failure(h.client->download("/api/v1/a/302", folder.path() / "a.pdf")); }},
      {"https to http", [&] { return failure(h.client->request("GET", "/api/v1/plain", {})); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto error = c.send();
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->is<velmar_core::error::Network>());
    // The downgrade to plain HTTP is held only to the error's kind; the other cases must also give
    // the exact sentence.
    if (std::string(c.what) != "https to http") {
      EXPECT_EQ(error->message(), elsewhere);
    }
  }
  // A refused download must not leave even an empty file under the target name.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "a.pdf"));

  // Sign-in and refresh follow no redirect at all, not even a 307 that
  // would carry the password or the refresh token along.
  EXPECT_FALSE(h.client->login("a@b.ru", "secret-password").has_value());
  // The 401 makes the client ask for new tokens, and that refresh is itself answered with a 307 to
  // the other server. The request therefore fails, and the count of 1 shows that the refresh was
  // tried once and not repeated.
  EXPECT_FALSE(h.client->request("GET", "/api/v1/stale", std::nullopt).has_value());
  EXPECT_EQ(origin.count("/api/v1/auth/refresh"), 1u);

  // Checked last, so the zeros cover every case above, sign-in and refresh included.
  EXPECT_EQ(other.count(), 0u);
  EXPECT_EQ(plain.count(), 0u);
}

TEST(Transport, CertificatesAreAlwaysVerified) {
  TestServer server(
      [](const Seen&, httplib::Response& response) { reply_json(response, 200, ""); });
  // Two trust settings, neither of which vouches for the test server's certificate, so the same
  // request must fail under both.
  for (const std::string& ca : {velmar_test::test_certs().other_ca_file, std::string()}) {
    SCOPED_TRACE(ca.empty() ? "OS trust store" : "unrelated CA");
    velmar_core::api::ClientOptions options;
    options.ca_file = ca;
    auto h = make_harness(server.base_url(), velmar_core::auth::Tokens{"a1", "r1"},
                          velmar_core::auth::memory_store(), options);
    const auto result = h.client->request("GET", "/api/v1/objects", std::nullopt);
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().is<velmar_core::error::Network>());
    // The error text may reach the screen or a log, so it must not contain the access token.
    EXPECT_EQ(result.error().message().find("a1"), std::string::npos);
  }
  // By host name too: the certificate names 127.0.0.1 and localhost only.
  auto wrong_name = make_harness("https://127.0.0.2:" + std::to_string(server.port()));
  EXPECT_TRUE(wrong_name.client->request("GET", "/api/v1/x", std::nullopt)
                  .error()
                  .is<velmar_core::error::Network>());
  // The handler never ran: a rejected certificate ends the handshake before any HTTP request, and
  // with it the token, is sent.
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
  // Refused in turn: plain HTTP to a public name, to a name that merely begins like a loopback
  // address, and to a private network address; a scheme other than HTTP; credentials in the URL; a
  // query; a missing scheme; and an empty string. The element type is spelled out because the list
  // mixes literals with built strings.
  for (const std::string& base : std::vector<std::string>{
           "http://crm.example.ru", "http://127.evil.example:" + port, "http://10.0.0.1:" + port,
           "ftp://127.0.0.1:" + port, "https://user:pw@crm.example.ru",
           "https://crm.example.ru?x=1", "crm.example.ru", ""}) {
    SCOPED_TRACE(base);
    // Building the client with a bad address does not fail; the error comes from each call made
    // through it, sign-in included.
    auto h = make_harness(base);
    EXPECT_EQ(h.client->request("GET", "/api/v1/team", std::nullopt).error().message(),
              "неверный адрес сервера");
    EXPECT_EQ(h.client->login("a@b.ru", "pw").error().message(), "неверный адрес сервера");
  }
  // One request for each of the two accepted spellings, so none of the refused addresses led to a
  // request here.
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
    // The client's port identifies its TCP connection. Five requests sent one after another from
    // the same port therefore shared one connection, and one TLS handshake.
    EXPECT_EQ(s.remote_port, seen.front().remote_port);
  }
}

TEST(Transport, AStalledAnswerFailsAsNetwork) {
  TestServer server([](const Seen&, httplib::Response& response) {
    // Longer than the one-second stall limit set below, so the client must give up before this
    // answer is written.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    reply_json(response, 200, "{}");
  });
  // Starts from options that trust the test certificate: a failed certificate check is a Network
  // error too, and would let this test pass without the time limit ever being reached.
  velmar_core::api::ClientOptions options = velmar_test::trusting_test_ca();
  options.stall_timeout = std::chrono::seconds(1);
  auto h = make_harness(server.base_url(), velmar_core::auth::Tokens{"a1", "r1"},
                        velmar_core::auth::memory_store(), options);
  const auto result = h.client->request("GET", "/api/v1/slow", std::nullopt);
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().is<velmar_core::error::Network>()) << result.error().message();
}

// Takes connections into its backlog and never says a word, so a TLS
// handshake waits there until the connect time limit.
class SilentListener {
 public:
  SilentListener() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    // Zeroing leaves the port at 0, which asks the system to pick any free one.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Once listening, the system completes TCP connections by itself, up to the backlog, though
    // `accept` is never called. A client thus gets connected and then waits for TLS bytes that
    // don't come.
    EXPECT_EQ(::listen(fd_, 16), 0);
    // In and out: the room available on the way in, the size written on the way out. The call that
    // follows replaces port 0 with the one the system picked.
    socklen_t size = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }
  ~SilentListener() { ::close(fd_); }
  std::string base_url() const { return "https://127.0.0.1:" + std::to_string(port_); }

 private:
  // Open for the object's whole life; once it is closed, new connections are refused instead of
  // left waiting.
  int fd_;
  int port_ = 0;
};

// Which failures say the server cannot be reached (the page then shows its
// offline bar and tries again by itself) and which say it is there.
TEST(Transport, UnreachableIsTellingNoAnswerFromABrokenOne) {
  int free_port = 0;
  {
    SilentListener taken;  // a port that was free a moment ago and is closed again
    free_port = std::stoi(taken.base_url().substr(taken.base_url().rfind(':') + 1));
  }
  TestServer broken([](const Seen& seen, httplib::Response& response) {
    if (seen.target == "/api/v1/slow") {
      std::this_thread::sleep_for(std::chrono::milliseconds(2500));
      reply_json(response, 200, "{}");
      return;
    }
    response.status = 200;  // headers and a first chunk, then the connection ends
    // Promises 1 << 20 = 1048576 bytes but writes 3 and returns false, which drops the connection.
    // The client has then seen a status and part of a body, so the server is plainly there.
    response.set_content_provider(1 << 20, "application/json",
                                  [](std::size_t, std::size_t, httplib::DataSink& sink) {
                                    sink.write("[1,", 3);
                                    return false;
                                  });
  });
  SilentListener silent;
  velmar_core::api::ClientOptions options = velmar_test::trusting_test_ca();
  // This limit ends the case without a handshake, the next one the case without an answer. Both
  // are far below the 2.5 seconds of the slow handler.
  options.connect_timeout = std::chrono::seconds(1);
  options.stall_timeout = std::chrono::seconds(1);
  struct Case {
    const char* name;
    // An owned string, because most of the addresses are temporaries built from ports.
    std::string base_url;
    const char* path;
    bool unreachable;
  };
  // Names under .invalid are reserved never to exist, so that lookup fails on any network. The
  // last two cases share one server and differ only in whether an answer had begun.
  const Case cases[] = {
      {"connection refused", "https://127.0.0.1:" + std::to_string(free_port), "/api/v1/objects",
       true},
      {"no name", "https://no-such-host.invalid", "/api/v1/objects", true},
      {"no handshake in time", silent.base_url(), "/api/v1/objects", true},
      {"no answer in time", broken.base_url(), "/api/v1/slow", true},
      {"cut off mid-body", broken.base_url(), "/api/v1/cut", false},
  };
  for (const Case& c : cases) {
    auto h = make_harness(c.base_url, velmar_core::auth::Tokens{"a1", "r1"},
                          velmar_core::auth::memory_store(), options);
    const auto result = h.client->request("GET", c.path, std::nullopt);
    ASSERT_FALSE(result.has_value()) << c.name;
    // Points into `result`, so it is valid only as long as `result` is; null means the error was
    // of another kind.
    const auto* network = std::get_if<velmar_core::error::Network>(&result.error().kind());
    ASSERT_NE(network, nullptr) << c.name << ": " << result.error().message();
    EXPECT_EQ(network->unreachable, c.unreachable) << c.name << ": " << network->description;
  }
}

// Closing the window must not wait for transfers: each ends within a moment
// of the abort, whatever it waits on, and a download leaves no trace.
TEST(Transport, AbortEndsEveryTransferWithinAMoment) {
  // Atomic because the server's threads read it while the test thread sets it, and declared before
  // the server so that it outlives the handlers.
  std::atomic<bool> release{false};
  const auto wait_for_release = [&] {
    while (!release) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  TestServer stalling([&](const Seen& seen, httplib::Response& response) {
    if (seen.target != "/api/v1/presentation.pdf") {
      wait_for_release();
      reply_json(response, 200, "{}");
      return;
    }
    response.status = 200;  // a first chunk, then silence
    response.set_content_provider(1 << 20, "application/pdf",
                                  [&](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                    // The first call, at offset 0, sends 65536 of the 1048576
                                    // promised bytes. The next one arrives with offset 65536 and
                                    // blocks here, leaving the client in the middle of a body.
                                    if (offset > 0) {
                                      wait_for_release();
                                      return false;
                                    }
                                    const std::string chunk(65536, 'p');
                                    sink.write(chunk.data(), chunk.size());
                                    return true;
                                  });
  });
  SilentListener silent;
  auto h = make_harness(stalling.base_url());
  // A client has one base URL, so waiting in a handshake needs a second client, which must be
  // aborted separately.
  auto dead = make_harness(silent.base_url());
  velmar_test::TempDir folder;
  const auto target = folder.path() / "presentation.pdf";
  const auto photo = folder.path() / "photo.jpg";
  // An earlier file under the download's own target name, to show that an unfinished download
  // neither replaces nor truncates it.
  std::ofstream(target) << "the old presentation";
  std::ofstream(photo) << std::string(100000, 'j');

  using Outcome = std::optional<velmar_core::error::ApiError>;
  const auto failure = [](const auto& result) -> Outcome {
    return result ? Outcome() : Outcome(result.error());
  };
  std::vector<std::pair<const char*, std::future<Outcome>>> transfers;
  const auto start = [&](const char* name, auto work) {
    // `std::launch::async` forces a thread of its own. Under the default policy the work might be
    // deferred until `get()`, and nothing would be in flight when the abort comes.
    transfers.emplace_back(name, std::async(std::launch::async, work));
  };
  start("request", [&] { return failure(h.client->request("GET", "/api/v1/x", std::nullopt)); });
  start("upload", [&] { return failure(h.client->upload("/api/v1/photos", photo, "file")); });
  start("download",
        [&] { return failure(h.client->download("/api/v1/presentation.pdf", target)); });
  start("connect", [&] { return failure(dead.client->request("GET", "/api/v1/x", std::nullopt)); });
  // Gives the four threads time to reach the point where each one waits, so the abort meets
  // running transfers and not ones yet to start.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  // One starting point for all: every transfer must be done within 1.5 seconds of the abort, not
  // within 1.5 seconds of the one checked before it.
  const auto aborted_at = std::chrono::steady_clock::now();
  h.client->abort_transfers();
  dead.client->abort_transfers();
  for (auto& [name, transfer] : transfers) {
    SCOPED_TRACE(name);
    ASSERT_EQ(transfer.wait_until(aborted_at + std::chrono::milliseconds(1500)),
              std::future_status::ready);
    const Outcome outcome = transfer.get();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->message(), "сеть: передача прервана: программа закрывается");
  }
  std::ifstream old(target);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "the old presentation");
  // The two are the old presentation and the photo; a partial download left behind would make
  // three.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                          std::filesystem::directory_iterator()),
            2);  // no temporary file left

  // The abort is lasting: a request made afterwards fails with the same sentence, and the
  // unchanged count shows it never reached the server.
  const std::size_t asked = stalling.count();
  EXPECT_EQ(h.client->request("GET", "/api/v1/x", std::nullopt).error().message(),
            "сеть: передача прервана: программа закрывается");
  EXPECT_EQ(stalling.count(), asked);
  // Lets the handlers still looping in `wait_for_release` return, so that the server can finish
  // when it is destroyed.
  release = true;
}

}  // namespace
