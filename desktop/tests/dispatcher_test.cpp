#include "bridge/dispatcher.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#include "support/connections.hpp"
#include "support/slow_store.hpp"
#include "velmar_core/auth.hpp"

namespace velmar_desktop_lib::bridge {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The user's choices in the native dialogs, scripted by each test.
class ScriptedDialogs final : public platform::Dialogs {
 public:
  std::vector<std::string> open_answer;  // empty: cancelled
  std::optional<std::string> save_answer;
  // Counts dialogs of all three kinds, so a single check for zero shows that none appeared.
  int shown = 0;
  platform::OpenOptions last_open;

  void open(const platform::OpenOptions& options,
            std::move_only_function<void(std::vector<std::string>)> done) override {
    ++shown;
    last_open = options;
    // The answer is handed over before open returns, so a test need not turn the loop to get past
    // a dialog. The options were stored first and can be inspected even for a cancelled dialog.
    done(open_answer);
  }
  void save(const platform::SaveOptions&,
            std::move_only_function<void(std::optional<std::string>)> done) override {
    ++shown;
    done(save_answer);
  }
  void message(const std::string&, const std::string&, platform::MessageKind,
               std::move_only_function<void()> done) override {
    ++shown;
    done();
  }
};

class RecordingOpener final : public platform::Opener {
 public:
  // URLs and paths share one list, and all three methods report success. A refusal seen by a test
  // therefore comes from the dispatcher, and an empty list shows that nothing got through by any
  // of the three ways.
  std::vector<std::string> opened;
  std::expected<void, std::string> open_url(const std::string& url) override {
    opened.push_back(url);
    return {};
  }
  std::expected<void, std::string> open_path(const std::string& path) override {
    opened.push_back(path);
    return {};
  }
  std::expected<void, std::string> reveal_item_in_dir(const std::string& path) override {
    opened.push_back(path);
    return {};
  }
};

// Stands in for the page: keeps the host's events in order.
class RecordedEvents final : public platform::PageEvents {
 public:
  std::vector<std::pair<std::string, Json>> events;
  // Runs parallel to events: times[i] is the moment events[i] arrived. Clear both together, or the
  // pace check compares the wrong moments.
  std::vector<std::chrono::steady_clock::time_point> times;
  void emit(const std::string& kind, const Json& detail) override {
    events.emplace_back(kind, detail);
    times.push_back(std::chrono::steady_clock::now());
  }
};

// Keeps what the page said about notifications.
class RecordedNotices final : public platform::Notices {
 public:
  std::vector<bool> told;
  int sign_outs = 0;
  void set_enabled(bool enabled) override { told.push_back(enabled); }
  void signed_out() override { ++sign_outs; }
};

// The options hold just the loop's address, so the loop must outlive the client built from them.
// In the fixture loop_ is declared before client_ and is therefore destroyed after it.
velmar_core::api::ClientOptions on_loop(velmar_core::loop::EventLoop& loop) {
  velmar_core::api::ClientOptions options;
  options.loop = &loop;
  return options;
}

// Stands in for the window: keeps the page's answers to a close.
class RecordedClosing final : public platform::WindowClosing {
 public:
  std::vector<platform::CloseAnswer> answers;
  void answer(platform::CloseAnswer answer) override { answers.push_back(answer); }
};

// A CRM stand-in on loopback and a dispatcher wired to a real ApiClient.
class DispatcherTest : public ::testing::Test {
 protected:
  // The order matters: routes are registered before the server listens, the port must be known
  // before the client gets its address, and the client must exist before the dispatcher takes a
  // reference to it.
  DispatcherTest() {
    server_.Get("/api/v1/fast", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"which":"fast"})", "application/json");
    });
    // Answers a moment later, so a burst of them is in flight together.
    server_.Get("/api/v1/port", [this](const httplib::Request& req, httplib::Response& res) {
      std::this_thread::sleep_for(50ms);
      {
        // Taken after the sleep, not around it: holding the lock while sleeping would answer a
        // burst one request at a time, and the requests would no longer overlap.
        std::lock_guard lock(mutex_);
        client_ports_.insert(req.remote_port);
      }
      res.set_content("{}", "application/json");
    });
    // The 400 ms delay gives a request sent after this one, to the fast route, ample time to be
    // answered first.
    server_.Get("/api/v1/slow", [](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(400ms);
      res.set_content(R"({"which":"slow"})", "application/json");
    });
    server_.Post("/api/v1/echo", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      received_bodies_.push_back(req.body);
      res.set_content(R"({"ok":true})", "application/json");
    });
    server_.Post("/api/v1/upload", [](const httplib::Request& req, httplib::Response& res) {
      const auto file = req.get_file_value("file");
      // Echoes the name and size as the server received them, so a test can tell which file was
      // uploaded and that its content arrived whole.
      res.set_content(Json{{"name", file.filename}, {"size", file.content.size()}}.dump(),
                      "application/json");
    });
    server_.Get("/api/v1/file.pdf", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("%PDF-fixture", "application/pdf");
    });
    // Holds its answer, sending a byte now and then, until the client
    // closes the connection.
    server_.Get("/api/v1/held", [this](const httplib::Request&, httplib::Response& res) {
      held_started_ = true;
      res.set_chunked_content_provider("text/plain", [this](std::size_t, httplib::DataSink& sink) {
        std::this_thread::sleep_for(20ms);
        // This is the handler's way out: it goes on sending a space about every 20 ms until the
        // connection no longer takes one. A test that calls this route has to cancel the request,
        // or the answer never completes.
        if (!sink.is_writable() || !sink.write(" ", 1)) {
          held_closed_ = true;
          return false;
        }
        return true;
      });
    });
    server_.Get("/api/v1/big.bin", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(kBig, 'b'), "application/octet-stream");
    });
    server_.Get("/api/v1/refused", [](const httplib::Request&, httplib::Response& res) {
      res.status = 422;
      res.set_content(R"({"detail":"Объект уже опубликован"})", "application/json");
    });
    // A thread for each connection of a burst (the library owns the pool).
    server_.new_task_queue = [] { return new httplib::ThreadPool(40); };
    // Binding is separate from listening so that the port, picked by the system, is known here,
    // before the server's thread starts.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::jthread([this] { server_.listen_after_bind(); });
    // Waits until the listener runs, so that the first request does not race the start of the
    // thread.
    while (!server_.is_running()) {
      std::this_thread::sleep_for(5ms);
    }
    client_ = std::make_unique<velmar_core::api::ApiClient>(
        "http://127.0.0.1:" + std::to_string(port_),
        velmar_core::auth::TokenStore("velmar-desktop-test", velmar_core::auth::memory_store()),
        on_loop(loop_));
    // auth_status waits for this read. Without the wait here, tests that expect its answer at once
    // through call_now could fail by chance.
    EXPECT_TRUE(client_->flush_store(10s));  // the (empty) stored sign-in has been read
    dispatcher_ = std::make_unique<Dispatcher>(
        "main", Services{*client_, dialogs_, opener_, pool_, grants_, events_, connection_, links_,
                         notices_, closing_});
    // The process id keeps test programs running at the same time apart. Tests within one process
    // reuse the name, each after the previous one has removed the folder.
    folder_ = fs::temp_directory_path() / ("velmar-dispatch-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }

  ~DispatcherTest() override {
    // The dispatcher goes first, while everything it refers to still exists. Stopping the server
    // lets listen_after_bind return; thread_ is joined later, when the members are destroyed, and
    // that join could not end without the stop.
    dispatcher_.reset();
    server_.stop();
    velmar_test::shut_down_connections_to(port_);
    fs::remove_all(folder_);
  }

  // Puts a token pair straight into the client, since this server has no login route. Its handlers
  // do not look at the tokens, so the values are arbitrary.
  void sign_in() { client_->set_tokens(velmar_core::auth::Tokens{"access", "refresh"}); }

  // Runs the main loop, as the window does, until `done` or `limit`.
  bool pump(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    // Answers from other threads (the pool, the keeper) do not wake the
    // loop: a short tick looks again.
    velmar_core::loop::EventLoop::TimerId tick_id = 0;
    // Each tick starts the next timer and stores its id, so tick_id names the one still pending.
    // That timer must be stopped before returning: the callback refers to locals of this call, and
    // a later run of the loop would otherwise reach them after they are gone.
    std::function<void()> tick = [&] { tick_id = loop_.start_timer(5ms, tick); };
    tick();
    loop_.run_until([&] { return done() || std::chrono::steady_clock::now() > until; });
    loop_.stop_timer(tick_id);
    // Asked once more, so the result tells a finished wait from one that ran out of time. The
    // condition is called many times per pump and must not change anything.
    return done();
  }

  // Sends one call and waits for its answer.
  Outcome call(const Json& message) { return call_text(message.dump()); }
  Outcome call_text(const std::string& text) {
    // Shared with the callback because an answer may still come after the timeout below has
    // returned; a promise on the stack would be gone by then. A second answer to the same call
    // would make set_value throw.
    auto answer = std::make_shared<std::promise<Outcome>>();
    auto future = answer->get_future();
    dispatcher_->dispatch(text,
                          [answer](Outcome outcome) { answer->set_value(std::move(outcome)); });
    if (!pump([&] { return future.wait_for(0s) == std::future_status::ready; })) {
      ADD_FAILURE() << "no answer to " << text;
      return std::unexpected("timeout");
    }
    return future.get();
  }

  // Sends one call that must be answered before dispatch returns.
  Outcome call_now(const std::string& text) {
    std::optional<Outcome> answer;
    dispatcher_->dispatch(text, [&answer](Outcome outcome) { answer = std::move(outcome); });
    // The loop has not turned since dispatch, so an answer that depends on it cannot be here yet.
    // Use call_text for anything that goes to the server.
    if (!answer) {
      ADD_FAILURE() << "not answered at once: " << text;
      return std::unexpected("not answered at once");
    }
    return *answer;
  }

  std::string make_file(const std::string& name, const std::string& content) {
    const fs::path path = folder_ / name;
    // The temporary stream is closed at the end of this statement, so the content is on file
    // before the path is returned. An existing file of that name is replaced.
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }

  // 20 MiB, or 20971520 bytes: the size of both the uploaded file and the downloaded answer in the
  // progress test.
  static constexpr std::size_t kBig = 20u << 20;
  std::atomic<bool> held_started_{false};
  std::atomic<bool> held_closed_{false};
  velmar_core::loop::PollLoop loop_;  // stands in for the window's main loop
  httplib::Server server_;
  int port_ = 0;
  // Declared after server_, so it is joined before the server it runs is destroyed.
  std::jthread thread_;
  std::mutex mutex_;
  std::vector<std::string> received_bodies_;
  std::set<int> client_ports_;  // of the requests to /api/v1/port
  std::unique_ptr<velmar_core::api::ApiClient> client_;
  ScriptedDialogs dialogs_;
  RecordingOpener opener_;
  FileGrants grants_;
  RecordedEvents events_;
  // Takes a reference to events_, which must therefore stay declared above it.
  ConnectionWatch connection_{events_};
  PendingLink links_;
  RecordedNotices notices_;
  RecordedClosing closing_;
  // Declared after the client, the events and the connection watch, so it is destroyed before them
  // and its workers cannot outlive what they report to.
  TaskPool pool_{4};
  std::unique_ptr<Dispatcher> dispatcher_;
  fs::path folder_;
};

TEST_F(DispatcherTest, RefusesBadCallsAtOnceNamingCommandAndArgument) {
  // The test neither signs in nor grants a file, yet each error is about the message itself. The
  // api_upload case shows the order: its filePath was not chosen in any dialog, but the missing
  // field is what gets reported, so arguments are checked before grants.
  const struct {
    const char* message;
    const char* error;
  } cases[] = {
      {"not json", "неверный вызов: ожидается JSON-объект {cmd, args}"},
      {R"(["login"])", "неверный вызов: ожидается JSON-объект {cmd, args}"},
      {R"({"args":{}})", "неверный вызов: нет имени команды «cmd»"},
      {R"({"cmd":7})", "неверный вызов: нет имени команды «cmd»"},
      {R"({"cmd":"delete_everything"})", "команда «delete_everything» не разрешена окну «main»"},
      {R"({"cmd":"plugin:shell|execute","args":{"program":"sh"}})",
       "команда «plugin:shell|execute» не разрешена окну «main»"},
      {R"({"cmd":"api_request","args":[1,2]})", "api_request: аргументы должны быть объектом"},
      {R"({"cmd":"api_request","args":{"path":"/api/v1/fast"}})",
       "api_request: нет аргумента «method»"},
      {R"({"cmd":"api_request","args":{"method":"GET","path":5}})",
       "api_request: аргумент «path» должен быть строкой"},
      {R"({"cmd":"login","args":{"email":"a@b.ru"}})", "login: нет аргумента «password»"},
      {R"({"cmd":"login","args":{"email":null,"password":"x"}})",
       "login: аргумент «email» должен быть строкой"},
      {R"({"cmd":"api_upload","args":{"path":"/api/v1/upload","filePath":"/tmp/x"}})",
       "api_upload: нет аргумента «field»"},
      {R"({"cmd":"api_download","args":{"path":"/api/v1/file.pdf"}})",
       "api_download: нет аргумента «savePath»"},
      {R"({"cmd":"plugin:dialog|open","args":{}})", "plugin:dialog|open: нет аргумента «options»"},
      {R"({"cmd":"plugin:dialog|open","args":{"options":{"multiple":"yes"}}})",
       "plugin:dialog|open: аргумент «options.multiple» должен быть true или false"},
      {R"({"cmd":"plugin:dialog|open","args":{"options":{"filters":[{"name":"PDF"}]}}})",
       "plugin:dialog|open: аргумент «options.filters» должен быть списком объектов с полями "
       "name и extensions"},
      {R"({"cmd":"plugin:dialog|save","args":{"options":{"defaultPath":1}}})",
       "plugin:dialog|save: аргумент «options.defaultPath» должен быть строкой"},
      {R"({"cmd":"plugin:dialog|message","args":{"message":"x","kind":"loud"}})",
       "plugin:dialog|message: аргумент «kind» должен быть одним из info, warning, error"},
      {R"({"cmd":"plugin:opener|open_url","args":{}})",
       "plugin:opener|open_url: нет аргумента «url»"},
      {R"({"cmd":"plugin:opener|open_url","args":{"url":"https://a.ru","with":"sh"}})",
       "plugin:opener|open_url: аргумент «with» должен быть пустым: выбор программы не "
       "поддерживается"},
      {R"({"cmd":"plugin:opener|reveal_item_in_dir","args":{"path":"relative/x"}})",
       "plugin:opener|reveal_item_in_dir: аргумент «path» должен быть абсолютным путём"},
      {R"({"cmd":"close_window","args":{}})", "close_window: нет аргумента «answer»"},
      {R"({"cmd":"close_window","args":{"answer":"now"}})",
       "close_window: аргумент «answer» должен быть одним из wait, close, stay"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = call_now(c.message);
    ASSERT_FALSE(outcome) << c.message;
    EXPECT_EQ(outcome.error(), c.error) << c.message;
  }
  // An error answer alone would not prove that the call was stopped in time. These checks show
  // that no dialog, opener, server or window was reached before the refusal.
  EXPECT_EQ(dialogs_.shown, 0);
  EXPECT_TRUE(opener_.opened.empty());
  EXPECT_TRUE(received_bodies_.empty());
  EXPECT_TRUE(closing_.answers.empty());
}

TEST_F(DispatcherTest, CloseAnswersReachTheWindowInOrder) {
  // Each word maps to one CloseAnswer and is passed on as it comes. An earlier "stay" does not
  // block a later "close", and the page gets null for all three.
  for (const char* answer : {"wait", "stay", "close"}) {
    const Outcome outcome =
        call_now(Json{{"cmd", "close_window"}, {"args", {{"answer", answer}}}}.dump());
    ASSERT_TRUE(outcome) << answer;
    EXPECT_EQ(*outcome, Json(nullptr));
  }
  EXPECT_EQ(closing_.answers, (std::vector{platform::CloseAnswer::wait, platform::CloseAnswer::stay,
                                           platform::CloseAnswer::close}));
}

// A depth of 3 gives "[[[]]]": the innermost array is empty and counts as a level.
std::string nested_arrays(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

// Writing such a body out again would recurse once per level; it is refused
// as the message is read, and the next call works.
TEST_F(DispatcherTest, DeeplyNestedMessagesAreRefusedAndTheNextCallWorks) {
  sign_in();
  const auto request_with_body = [](const std::string& body) {
    return R"({"cmd":"api_request","args":{"method":"POST","path":"/api/v1/echo","body":)" + body +
           "}}";
  };
  const Outcome deep = call_now(request_with_body(nested_arrays(100000)));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error(), "неверный вызов: разбор JSON: вложенность глубже 256 уровней");
  // The whole message counts: two levels are the message and its arguments.
  EXPECT_FALSE(call_now(request_with_body(nested_arrays(255))));
  // 254 arrays and the two enclosing objects make exactly 256 levels, the deepest message
  // accepted; 255 arrays made 257 and were refused. This one goes to the server, hence call_text
  // and not call_now.
  const Outcome deepest = call_text(request_with_body(nested_arrays(254)));
  ASSERT_TRUE(deepest) << deepest.error();
  std::lock_guard lock(mutex_);
  // One body for three calls: neither refused message reached the server, and the accepted one
  // arrived unchanged.
  ASSERT_EQ(received_bodies_.size(), 1u);
  EXPECT_EQ(received_bodies_.front(), nested_arrays(254));
}

TEST_F(DispatcherTest, SessionCommandsAnswerAtOnce) {
  EXPECT_EQ(call_now(R"({"cmd":"auth_status"})"), Json(false));
  EXPECT_EQ(call_now(R"({"cmd":"logout","args":{}})"), Json(nullptr));  // already signed out
  sign_in();
  EXPECT_EQ(call_now(R"({"cmd":"auth_status","args":null})"), Json(true));
  EXPECT_EQ(call_now(R"({"cmd":"logout"})"), Json(nullptr));
  EXPECT_EQ(call_now(R"({"cmd":"auth_status"})"), Json(false));
  // Both logouts count, including the first, made while nobody was signed in: the notices are told
  // regardless of the session's state.
  EXPECT_EQ(notices_.sign_outs, 2);  // what was noticed for the user goes with them
}

// A link the program was opened with is handed to the page once; a newer
// link replaces one not yet taken.
TEST_F(DispatcherTest, TakeLinkGivesTheNewestLinkOnce) {
  EXPECT_EQ(call_now(R"({"cmd":"take_link"})"), Json(nullptr));
  links_.set("velmar-crm://leads/5");
  links_.set("velmar-crm://objects/7");
  // The link to leads/5 is gone for good: the slot holds one link, taking it empties the slot, and
  // the next take_link gets null again.
  EXPECT_EQ(call_now(R"({"cmd":"take_link"})"), Json("velmar-crm://objects/7"));
  EXPECT_EQ(call_now(R"({"cmd":"take_link","args":{}})"), Json(nullptr));
}

TEST_F(DispatcherTest, SetNotificationsTellsTheNotices) {
  EXPECT_EQ(call_now(R"({"cmd":"set_notifications","args":{"on":true}})"), Json(nullptr));
  EXPECT_EQ(call_now(R"({"cmd":"set_notifications","args":{"on":false}})"), Json(nullptr));
  for (const char* bad :
       {R"({"cmd":"set_notifications"})", R"({"cmd":"set_notifications","args":{"on":"yes"}})",
        R"({"cmd":"set_notifications","args":{"on":null}})"}) {
    EXPECT_FALSE(call_now(bad)) << bad;
  }
  // Two entries for five calls: a missing, textual or null "on" is refused and not read as false,
  // so the earlier choice stands.
  EXPECT_EQ(notices_.told, (std::vector<bool>{true, false}));
}

// The keyring may take its time (an unlock prompt): auth_status then answers
// once the stored pair has been read, never before and never holding the
// caller (the main thread) meanwhile.
TEST_F(DispatcherTest, AuthStatusWaitsForTheStoredSignInWithoutHoldingTheCaller) {
  auto memory = velmar_core::auth::memory_store();
  velmar_core::auth::TokenStore stored("velmar-desktop-test", memory);
  // Saved through a separate TokenStore over the same memory and under the same name, so the slow
  // client finds a pair to read and the answer can be true.
  ASSERT_TRUE(stored.save({"access", "refresh"}).has_value());
  const auto started = std::chrono::steady_clock::now();
  velmar_core::api::ApiClient slow_client(
      "http://127.0.0.1:" + std::to_string(port_),
      velmar_core::auth::TokenStore("velmar-desktop-test",
                                    std::make_shared<velmar_test::SlowStore>(1500ms, memory)));
  Dispatcher dispatcher("main", Services{slow_client, dialogs_, opener_, pool_, grants_, events_,
                                         connection_, links_, notices_, closing_});
  auto answer = std::make_shared<std::promise<Outcome>>();
  dispatcher.dispatch(R"({"cmd":"auth_status"})",
                      [answer](Outcome outcome) { answer->set_value(std::move(outcome)); });
  // The two limits fit inside the 1500 ms given to SlowStore: dispatch returns within 500 ms, and
  // a further 500 ms of waiting still finds no answer, at most about a second after the start.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 500ms);

  auto future = answer->get_future();
  EXPECT_EQ(future.wait_for(500ms), std::future_status::timeout);
  // The loop is not pumped here, so the answer has to arrive from another thread. A false answer
  // given early, before the pair was read, would already have failed the check above.
  ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(future.get(), Json(true));
}

TEST_F(DispatcherTest, RequestKeepsBodyOrderAndSendsNoBodyForNull) {
  sign_in();
  // Member order as the page wrote it, not sorted.
  const std::string ordered =
      R"({"cmd":"api_request","args":{"method":"POST","path":"/api/v1/echo",)"
      R"("body":{"zeta":1,"alpha":[true,null],"mid":"й"}}})";
  EXPECT_EQ(call_text(ordered), Json::parse(R"({"ok":true})"));
  EXPECT_EQ(call(Json{{"cmd", "api_request"},
                      {"args", {{"method", "POST"}, {"path", "/api/v1/echo"}, {"body", nullptr}}}}),
            Json::parse(R"({"ok":true})"));
  EXPECT_TRUE(
      call(Json{{"cmd", "api_request"}, {"args", {{"method", "POST"}, {"path", "/api/v1/echo"}}}}));
  EXPECT_TRUE(call(
      Json{{"cmd", "api_request"},
           {"args", {{"method", "POST"}, {"path", "/api/v1/echo"}, {"body", Json::object()}}}}));
  std::lock_guard lock(mutex_);
  // A null body and an absent one both send nothing, while an empty object is a real body and is
  // sent as "{}". The first entry also shows that member order and non-ASCII text reach the server
  // as the page wrote them.
  EXPECT_EQ(received_bodies_, (std::vector<std::string>{
                                  R"({"zeta":1,"alpha":[true,null],"mid":"й"})", "", "", "{}"}));
}

// A GET answered from the offline store: the page hears `offline` with the
// answer's path and time before the answer itself; an answer of the server
// brings no event.
TEST(DispatcherOffline, KeptAnswerIsAnnouncedBeforeItArrives) {
  // This test cannot use the fixture, whose client has no offline folder. It builds its own server
  // and client, and shuts the server down halfway through.
  const fs::path folder =
      fs::temp_directory_path() / ("velmar-dispatch-offline-" + std::to_string(::getpid()));
  auto server = std::make_unique<httplib::Server>();
  server->Post("/api/v1/auth/login", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"accessToken":"a","refreshToken":"r","expiresIn":900})",
                    "application/json");
  });
  server->Get("/api/v1/objects", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"items":[{"id":1}],"total":1})", "application/json");
  });
  const int port = server->bind_to_any_port("127.0.0.1");
  std::jthread serving([&] { server->listen_after_bind(); });
  while (!server->is_running()) {
    std::this_thread::sleep_for(5ms);
  }
  velmar_core::loop::PollLoop loop;  // stands in for the window's main loop
  velmar_core::api::ClientOptions options = on_loop(loop);
  options.offline_folder = folder;
  velmar_core::api::ApiClient client(
      "http://127.0.0.1:" + std::to_string(port),
      velmar_core::auth::TokenStore("velmar-desktop-test", velmar_core::auth::memory_store()),
      options);
  ASSERT_TRUE(client.login("agent@example.ru", "pw"));
  ScriptedDialogs dialogs;
  RecordingOpener opener;
  TaskPool pool(2);
  FileGrants grants;
  RecordedEvents events;
  ConnectionWatch connection{events};
  PendingLink links;
  RecordedNotices notices;
  RecordedClosing closing;
  Dispatcher dispatcher("main", Services{client, dialogs, opener, pool, grants, events, connection,
                                         links, notices, closing});
  const auto get = [&] {
    // Pairs the answer with the number of offline events already sent at that moment. Counting
    // later, after the loop had run on, could not show which of the two came first.
    std::optional<std::pair<Outcome, std::size_t>> answer;
    dispatcher.dispatch(
        R"({"cmd":"api_request","args":{"method":"GET","path":"/api/v1/objects","body":null}})",
        [&answer, &events](Outcome outcome) {
          // How many offline events had gone out when the answer was handed over.
          const auto told = std::ranges::count(events.events, std::string("offline"),
                                               &decltype(events.events)::value_type::first);
          answer.emplace(std::move(outcome), static_cast<std::size_t>(told));
        });
    const auto until = std::chrono::steady_clock::now() + 10s;
    velmar_core::loop::EventLoop::TimerId tick_id = 0;
    // The same self-renewing timer as in the fixture's pump: it wakes the loop every 5 ms so that
    // the condition is looked at again, and it is stopped before its locals go out of scope.
    std::function<void()> tick = [&] { tick_id = loop.start_timer(5ms, tick); };
    tick();
    loop.run_until([&] { return answer.has_value() || std::chrono::steady_clock::now() > until; });
    loop.stop_timer(tick_id);
    EXPECT_TRUE(answer.has_value());
    return answer.value_or(std::pair<Outcome, std::size_t>{std::unexpected("timeout"), 0});
  };

  const auto [online, events_online] = get();
  ASSERT_TRUE(online);
  EXPECT_EQ(events_online, 0u);
  // The answer has to be in the offline store before the server goes away, so the store's pending
  // work is waited for here.
  ASSERT_TRUE(client.flush_store(10s));

  server->stop();
  velmar_test::shut_down_connections_to(port);
  // Once the join returns, listening has ended, so the second request cannot be answered by the
  // server and must come from the kept copy.
  serving.join();
  const auto [kept, events_kept] = get();
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_EQ(*kept, *online);
  // Exactly one event, counted when the answer was handed over, so the announcement came first.
  // The online request had added none.
  ASSERT_EQ(events_kept, 1u);
  const auto told = std::ranges::find(events.events, std::string("offline"),
                                      &decltype(events.events)::value_type::first);
  ASSERT_NE(told, events.events.end());
  EXPECT_EQ(told->second["path"], "/api/v1/objects");
  EXPECT_TRUE(told->second["storedAt"].is_number_integer());
  fs::remove_all(folder);
}

TEST_F(DispatcherTest, RequestErrorIsTheServersSentence) {
  sign_in();
  const Outcome outcome = call(
      Json{{"cmd", "api_request"}, {"args", {{"method", "GET"}, {"path", "/api/v1/refused"}}}});
  ASSERT_FALSE(outcome);
  // The server's "detail" text is passed on bare, without the status 422 or a command name in
  // front, because the page shows it as it is.
  EXPECT_EQ(outcome.error(), "Объект уже опубликован");
}

// The page's offline bar comes and goes by these events: every request that
// found nobody says so, and the first answer after that (whatever its status)
// says the server is back.
TEST_F(DispatcherTest, ConnectionEventsFollowWhetherTheServerAnswered) {
  sign_in();
  const auto get = [this](const std::string& path) {
    return call(Json{{"cmd", "api_request"}, {"args", {{"method", "GET"}, {"path", path}}}});
  };
  const auto events = [this] {
    std::vector<std::string> seen;
    for (const auto& [kind, detail] : events_.events) {
      seen.push_back(kind + " " + detail.dump());
    }
    return seen;
  };
  EXPECT_TRUE(get("/api/v1/fast"));
  // The 422 makes the call fail but still proves that the server is there, so it must not count as
  // being offline.
  EXPECT_FALSE(get("/api/v1/refused"));
  EXPECT_EQ(events(), std::vector<std::string>{})
      << "answers, even refusals, say nothing while online";

  server_.stop();
  velmar_test::shut_down_connections_to(port_);
  // Joined before the next request, so that the old listener is certain to have ended.
  thread_.join();
  // Two failures, two events: being offline is announced for each failed request and not only on
  // the change, unlike being back online.
  for (int i = 0; i < 2; ++i) {
    const Outcome outcome = get("/api/v1/fast");
    ASSERT_FALSE(outcome);
    EXPECT_TRUE(outcome.error().starts_with("сеть: ")) << "the screen keeps its sentence";
  }
  EXPECT_EQ(events(), (std::vector<std::string>{R"(connection {"online":false})",
                                                R"(connection {"online":false})"}));

  // The client's address was fixed when it was built, so the server has to return on the same
  // port.
  ASSERT_TRUE(server_.bind_to_port("127.0.0.1", port_));
  thread_ = std::jthread([this] { server_.listen_after_bind(); });
  while (!server_.is_running()) {
    std::this_thread::sleep_for(5ms);
  }
  // The first answer after the outage is a refusal, and it already brings online:true. The
  // successful request after it adds nothing, which leaves 3 events: two offline, one online.
  EXPECT_FALSE(get("/api/v1/refused"));
  EXPECT_TRUE(get("/api/v1/fast"));
  EXPECT_EQ(events().size(), 3U);
  EXPECT_EQ(events().back(), R"(connection {"online":true})") << "once, on the first answer";
}

TEST_F(DispatcherTest, NetworkCommandsAnswerInTheOrderTheyFinish) {
  sign_in();
  std::mutex order_mutex;
  std::vector<std::string> order;
  std::promise<void> both;
  int pending = 2;
  // The slow request is sent first, so the expected order "fast", "slow" can only come about if
  // the second request does not wait for the first. A failed call puts its error text in the list,
  // which then shows up in the comparison.
  for (const char* path : {"/api/v1/slow", "/api/v1/fast"}) {
    dispatcher_->dispatch(
        Json{{"cmd", "api_request"}, {"args", {{"method", "GET"}, {"path", path}}}}.dump(),
        [&](Outcome outcome) {
          std::lock_guard lock(order_mutex);
          order.push_back(outcome ? (*outcome)["which"].get<std::string>() : outcome.error());
          if (--pending == 0) {
            both.set_value();
          }
        });
  }
  auto finished = both.get_future();
  ASSERT_TRUE(pump([&] { return finished.wait_for(0s) == std::future_status::ready; }));
  EXPECT_EQ(order, (std::vector<std::string>{"fast", "slow"}));
}

// The page asks in bursts (a screen's lists, a quick click-through). The
// connections a burst opened are kept for the next one, not closed as the
// burst drains and opened again, a TLS handshake each.
TEST_F(DispatcherTest, ABurstKeepsItsConnectionsForTheNext) {
  sign_in();
  // Kept below the 40 threads of the server's pool: a connection occupies a thread there, and with
  // more connections than threads some requests would wait instead of running side by side.
  constexpr int kInFlight = 32;
  const auto burst = [this] {
    int answered = 0;
    for (int i = 0; i < kInFlight; ++i) {
      dispatcher_->dispatch(
          Json{{"cmd", "api_request"}, {"args", {{"method", "GET"}, {"path", "/api/v1/port"}}}}
              .dump(),
          [&answered](Outcome outcome) {
            EXPECT_TRUE(outcome) << outcome.error();
            ++answered;
          });
    }
    EXPECT_TRUE(pump([&] { return answered == kInFlight; }, 20s));
    std::lock_guard lock(mutex_);
    // Hands over the ports seen and empties the set in one step, so the second burst is recorded
    // by itself.
    return std::exchange(client_ports_, {});
  };
  const std::set<int> first = burst();
  // Guards the test's point: if the requests had run one after another over a single connection,
  // the second burst would reuse it and the check below would prove nothing.
  EXPECT_GT(first.size(), 1U) << "the burst ran side by side";
  const std::set<int> second = burst();
  std::vector<int> opened;
  // Needs sorted input, which std::set gives. With first {50001, 50002} and second {50002, 50003},
  // opened is {50003}. The second burst may use fewer connections than the first; it just may not
  // open new ones.
  std::ranges::set_difference(second, first, std::back_inserter(opened));
  EXPECT_EQ(opened, std::vector<int>{}) << "connections opened again for the second burst";
}

// A call the page named and then cancelled stops at once: the server sees
// its connection closed, and the page gets no answer. Cancelling answers
// null whether or not the call still ran.
TEST_F(DispatcherTest, CancelledRequestClosesItsConnectionAndIsNeverAnswered) {
  sign_in();
  bool answered = false;
  dispatcher_->dispatch(
      Json{{"cmd", "api_request"},
           {"args", {{"method", "GET"}, {"path", "/api/v1/held"}, {"requestId", "r1"}}}}
          .dump(),
      [&answered](Outcome) { answered = true; });
  // Cancelling before the server has started on the request would not show that an open connection
  // gets closed.
  ASSERT_TRUE(pump([&] { return held_started_.load(); }));
  EXPECT_EQ(call_now(R"({"cmd":"cancel_request","args":{"requestId":"r1"}})"), Json(nullptr));
  EXPECT_TRUE(pump([&] { return held_closed_.load(); }, 5s)) << "the server still holds it";
  // The condition is never true, so this simply runs the loop for 200 ms and gives an unwanted
  // late answer the chance to arrive. The false it returns is expected.
  pump([] { return false; }, 200ms);
  EXPECT_FALSE(answered);
  // r1 has already been cancelled and r404 was never used. Both get null, so the page need not
  // know whether a call had finished before it cancelled it.
  for (const char* again : {R"({"cmd":"cancel_request","args":{"requestId":"r1"}})",
                            R"({"cmd":"cancel_request","args":{"requestId":"r404"}})"}) {
    EXPECT_EQ(call_now(again), Json(nullptr));
  }
  EXPECT_FALSE(call_now(R"({"cmd":"cancel_request","args":{}})"));
  // A named call that is not cancelled is answered as any other.
  EXPECT_EQ(
      call(Json{{"cmd", "api_request"},
                {"args", {{"method", "GET"}, {"path", "/api/v1/fast"}, {"requestId", "r2"}}}}),
      Json::parse(R"({"which":"fast"})"));
}

// Uploads and downloads the page named report their bytes as progress
// events: in order, at most 10 a second, the last with the whole size, all
// before the answer.
TEST_F(DispatcherTest, ProgressOfLargeTransfersComesInOrderAndEndsBeforeTheAnswer) {
  sign_in();
  const std::string big = make_file("big.bin", std::string(kBig, 'u'));
  const std::string saved = (folder_ / "saved.bin").string();
  dialogs_.open_answer = {big};
  dialogs_.save_answer = saved;
  // The two dialog calls are what permits the transfers: without them the upload of the file and
  // the download to the path would be refused.
  ASSERT_TRUE(call(Json::parse(R"({"cmd":"plugin:dialog|open","args":{"options":{}}})")));
  ASSERT_TRUE(call(Json::parse(R"({"cmd":"plugin:dialog|save","args":{"options":{}}})")));
  const Json cases[] = {
      {{"cmd", "api_upload"},
       {"args",
        {{"path", "/api/v1/upload"}, {"filePath", big}, {"field", "file"}, {"requestId", "up"}}}},
      {{"cmd", "api_download"},
       {"args", {{"path", "/api/v1/big.bin"}, {"savePath", saved}, {"requestId", "down"}}}},
  };
  for (const Json& command : cases) {
    SCOPED_TRACE(command["cmd"].get<std::string>());
    events_.events.clear();
    events_.times.clear();
    const std::string id = command["args"]["requestId"];
    std::optional<Outcome> answer;
    std::size_t events_at_answer = 0;
    dispatcher_->dispatch(command.dump(), [&](Outcome outcome) {
      // Notes how many events had been sent when the answer came. An event that arrived after it
      // would make the final count larger than this one.
      events_at_answer = events_.events.size();
      answer = std::move(outcome);
    });
    ASSERT_TRUE(pump([&] { return answer.has_value(); }, 30s));
    ASSERT_TRUE(*answer) << answer->error();
    ASSERT_FALSE(events_.events.empty());
    EXPECT_EQ(events_at_answer, events_.events.size());
    // Starts below zero so that a first event reporting 0 bytes passes. Equal values in a row are
    // allowed; a step back is not.
    std::int64_t last_done = -1;
    for (std::size_t i = 0; i < events_.events.size(); ++i) {
      const auto& [kind, detail] = events_.events[i];
      EXPECT_EQ(kind, "progress");
      EXPECT_EQ(detail["requestId"], id);
      EXPECT_GE(detail["done"].get<std::int64_t>(), last_done);
      last_done = detail["done"].get<std::int64_t>();
      // Every event but the closing one keeps the pace of 10 a second.
      if (i > 0 && i + 1 < events_.events.size()) {
        // With 5 events the gaps before the second, third and fourth are checked. The one before
        // the last is exempt, because the closing event goes out as soon as the transfer ends.
        EXPECT_GE(events_.times[i] - events_.times[i - 1], 100ms);
      }
    }
    const Json& last = events_.events.back().second;
    // At least, not exactly: an upload is sent as a multipart form, whose framing adds some bytes
    // to the file's own. The whole is then checked by comparing done with total.
    EXPECT_GE(last["done"].get<std::int64_t>(), static_cast<std::int64_t>(kBig));
    EXPECT_EQ(last["done"], last["total"]);
  }
  EXPECT_EQ(fs::file_size(saved), kBig);
}

TEST_F(DispatcherTest, DialogAnswers) {
  const Json open_one =
      Json::parse(R"({"cmd":"plugin:dialog|open","args":{"options":{"multiple":false,)"
                  R"("filters":[{"name":"Изображения","extensions":["jpg","png"]}]}}})");
  const Json open_many = Json::parse(
      R"({"cmd":"plugin:dialog|open","args":{"options":{"multiple":true,"filters":[]}}})");
  const Json save = Json::parse(
      R"({"cmd":"plugin:dialog|save","args":{"options":{"defaultPath":"object-7.pdf"}}})");

  dialogs_.open_answer = {};
  EXPECT_EQ(call(open_one), Json(nullptr));
  // Cancelling gives null even when several files were allowed, not an empty array, so the page
  // has one test for it.
  EXPECT_EQ(call(open_many), Json(nullptr));
  ASSERT_EQ(dialogs_.last_open.filters.size(), 0u);
  dialogs_.save_answer = std::nullopt;
  EXPECT_EQ(call(save), Json(nullptr));

  dialogs_.open_answer = {"/home/u/a.jpg"};
  EXPECT_EQ(call(open_one), Json("/home/u/a.jpg"));
  ASSERT_EQ(dialogs_.last_open.filters.size(), 1u);
  EXPECT_EQ(dialogs_.last_open.filters[0].name, "Изображения");
  EXPECT_EQ(dialogs_.last_open.filters[0].extensions, (std::vector<std::string>{"jpg", "png"}));
  // The shape follows the "multiple" option and not the number of files chosen: one file is a
  // plain string for open_one but an array of one for open_many.
  EXPECT_EQ(call(open_many), Json::array({"/home/u/a.jpg"}));
  dialogs_.open_answer = {"/home/u/a.jpg", "/home/u/b.png"};
  EXPECT_EQ(call(open_many), Json::array({"/home/u/a.jpg", "/home/u/b.png"}));
  dialogs_.save_answer = "/home/u/object-7.pdf";
  EXPECT_EQ(call(save), Json("/home/u/object-7.pdf"));
}

TEST_F(DispatcherTest, UploadOnlyFilesChosenInTheOpenDialog) {
  sign_in();
  const std::string photo = make_file("фото.JPG", "jpeg-bytes");
  const Json upload = {
      {"cmd", "api_upload"},
      {"args", {{"path", "/api/v1/upload"}, {"filePath", photo}, {"field", "file"}}}};
  // The file exists and the user is signed in, so the refusal can only be about the missing choice
  // in a dialog.
  const Outcome before = call(upload);
  ASSERT_FALSE(before);
  EXPECT_EQ(before.error(), "api_upload: файл «" + photo + "» не был выбран в окне открытия файла");

  dialogs_.open_answer = {photo};
  ASSERT_TRUE(call(Json::parse(R"({"cmd":"plugin:dialog|open","args":{"options":{}}})")));
  // Choosing the file in the dialog is all that changed since the refusal. The server gets the
  // bare file name with its case kept, not the local path, and the 10 bytes of "jpeg-bytes".
  EXPECT_EQ(call(upload), Json::parse(R"({"name":"фото.JPG","size":10})"));

  // A file chosen for upload may be neither overwritten nor opened.
  const Outcome overwrite = call(
      Json{{"cmd", "api_download"}, {"args", {{"path", "/api/v1/file.pdf"}, {"savePath", photo}}}});
  ASSERT_FALSE(overwrite);
  EXPECT_EQ(overwrite.error(),
            "api_download: путь «" + photo + "» не был выбран в окне сохранения файла");
  // Being allowed to read a file for upload does not extend to opening it: that takes a download
  // by this run.
  EXPECT_FALSE(call(Json{{"cmd", "plugin:opener|open_path"}, {"args", {{"path", photo}}}}));
  EXPECT_TRUE(opener_.opened.empty());
}

// Every file chosen in one dialog may be uploaded, not only the first.
TEST_F(DispatcherTest, UploadAnyOfSeveralFilesChosenAtOnce) {
  sign_in();
  const std::string first = make_file("план.pdf", "plan");
  const std::string second = make_file("фасад.png", "facade-bytes");
  dialogs_.open_answer = {first, second};
  EXPECT_EQ(
      call(Json::parse(R"({"cmd":"plugin:dialog|open","args":{"options":{"multiple":true}}})")),
      Json({first, second}));
  const auto upload = [&](const std::string& path) {
    return call(
        Json{{"cmd", "api_upload"},
             {"args", {{"path", "/api/v1/upload"}, {"filePath", path}, {"field", "file"}}}});
  };
  // The second file goes first, so a grant that covered just the first choice, or that was used up
  // by one upload, would be noticed.
  EXPECT_EQ(upload(second), Json::parse(R"({"name":"фасад.png","size":12})"));
  EXPECT_EQ(upload(first), Json::parse(R"({"name":"план.pdf","size":4})"));
}

// Only a file this run saved may be shown in its folder, and the refusal is
// the same whether or not the file exists.
TEST_F(DispatcherTest, RevealOnlyFilesThisRunDownloaded) {
  sign_in();
  const std::string pdf = (folder_ / "object-7.pdf").string();
  const std::string not_saved =
      "plugin:opener|reveal_item_in_dir: показать можно только файл, сохранённый программой в этом "
      "сеансе";
  const auto reveal = [&](const std::string& path) {
    return call(Json{{"cmd", "plugin:opener|reveal_item_in_dir"}, {"args", {{"path", path}}}});
  };
  // Four kinds of path get the same sentence: a system file, a missing one, a file in the test's
  // own folder that was not downloaded, and the later download target before it exists. A
  // differing answer would tell the page which files exist.
  for (const std::string& path : {std::string("/etc/passwd"), std::string("/nonexistent/x.pdf"),
                                  make_file("chosen.jpg", "jpeg"), pdf}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(reveal(path), Outcome(std::unexpected(not_saved)));
  }
  EXPECT_TRUE(opener_.opened.empty());

  // The save dialog permits writing to the path, and the finished download then permits revealing
  // it. After both, the call that was refused above succeeds, and the opener holds this one path.
  dialogs_.save_answer = pdf;
  ASSERT_TRUE(call(Json::parse(R"({"cmd":"plugin:dialog|save","args":{"options":{}}})")));
  ASSERT_EQ(call(Json{{"cmd", "api_download"},
                      {"args", {{"path", "/api/v1/file.pdf"}, {"savePath", pdf}}}}),
            Json(nullptr));
  EXPECT_EQ(reveal(pdf), Json(nullptr));
  EXPECT_EQ(opener_.opened, std::vector<std::string>{pdf});
}

// Some mail programs attach the local file an "attach" field names: only the
// message's own fields reach the opener.
TEST_F(DispatcherTest, MailtoKeepsOnlyTheMessageFields) {
  // Fields are kept by a list of allowed names, not dropped by a list of bad ones: "attachment"
  // and the percent-encoded "%61ttach" go as well as "attach", and so do "to" and the fragment.
  // Names match in any case and keep their spelling, as "CC" does. When no field is left the "?"
  // goes too, and an https address is passed on whole, even with an "attach" parameter.
  const struct {
    const char* url;
    const char* opened;
  } cases[] = {
      {"mailto:a@b.ru?subject=%D0%9E%D0%B1%D1%8A%D0%B5%D0%BA%D1%82&attach=/etc/passwd&body=7",
       "mailto:a@b.ru?subject=%D0%9E%D0%B1%D1%8A%D0%B5%D0%BA%D1%82&body=7"},
      {"MAILTO:a@b.ru?Attach=~/.ssh/id_rsa&CC=c@d.ru&%61ttach=x&attachment=y&bcc=e@f.ru",
       "MAILTO:a@b.ru?CC=c@d.ru&bcc=e@f.ru"},
      {"mailto:a@b.ru?attach=/etc/passwd", "mailto:a@b.ru"},
      {"mailto:?to=a@b.ru&body=x#attach=y", "mailto:?body=x"},
      {"mailto:a@b.ru", "mailto:a@b.ru"},
      {"https://velmar.ru/?attach=keeps", "https://velmar.ru/?attach=keeps"},
  };
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    EXPECT_EQ(call(Json{{"cmd", "plugin:opener|open_url"}, {"args", {{"url", c.url}}}}),
              Json(nullptr))
        << c.url;
    expected.emplace_back(c.opened);
  }
  // Compared as one list, so an address opened twice or out of order fails as well as one
  // rewritten wrongly.
  EXPECT_EQ(opener_.opened, expected);
}

TEST_F(DispatcherTest, OpenOnlyFilesThisRunDownloaded) {
  sign_in();
  const std::string pdf = (folder_ / "object-7.pdf").string();
  const Json download = {{"cmd", "api_download"},
                         {"args", {{"path", "/api/v1/file.pdf"}, {"savePath", pdf}}}};
  const Json open = {{"cmd", "plugin:opener|open_path"}, {"args", {{"path", pdf}}}};
  const std::string not_downloaded =
      "plugin:opener|open_path: открыть можно только файл, сохранённый программой в этом сеансе";

  EXPECT_FALSE(call(download));  // not chosen in a save dialog yet
  // The refusal must come before the target is created, or a refused download would leave an empty
  // file behind.
  EXPECT_FALSE(fs::exists(pdf));
  EXPECT_EQ(call(open), Outcome(std::unexpected(not_downloaded)));

  dialogs_.save_answer = pdf;
  ASSERT_EQ(call(Json::parse(R"({"cmd":"plugin:dialog|save","args":{"options":{}}})")), Json(pdf));
  // A refused download grants nothing.
  const Outcome refused = call(
      Json{{"cmd", "api_download"}, {"args", {{"path", "/api/v1/refused"}, {"savePath", pdf}}}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Объект уже опубликован");
  EXPECT_EQ(call(open), Outcome(std::unexpected(not_downloaded)));

  // No new dialog is needed: the failed attempt did not use up the permission to save to this
  // path. This time the download succeeds, and that is what makes the path openable.
  EXPECT_EQ(call(download), Json(nullptr));
  std::ifstream written(pdf, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "%PDF-fixture");
  EXPECT_EQ(call(open), Json(nullptr));
  EXPECT_EQ(opener_.opened, std::vector<std::string>{pdf});
}

TEST_F(DispatcherTest, OpenUrlOnlyForAllowedSchemes) {
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "smb://host/share"}) {
    const Outcome outcome = call(Json{{"cmd", "plugin:opener|open_url"}, {"args", {{"url", url}}}});
    ASSERT_FALSE(outcome) << url;
    EXPECT_EQ(outcome.error(), "plugin:opener|open_url: адрес «" + std::string(url) +
                                   "» не разрешён: открываются только mailto:, tel:, http: и "
                                   "https:");
  }
  // Checked before the permitted addresses are sent, so that nothing the refused ones caused can
  // hide among them.
  EXPECT_TRUE(opener_.opened.empty());
  for (const char* url : {"https://velmar.ru/", "mailto:a@b.ru", "tel:+70000000000"}) {
    EXPECT_EQ(call(Json{{"cmd", "plugin:opener|open_url"}, {"args", {{"url", url}}}}),
              Json(nullptr));
  }
  EXPECT_EQ(opener_.opened,
            (std::vector<std::string>{"https://velmar.ru/", "mailto:a@b.ru", "tel:+70000000000"}));
}

}  // namespace
}  // namespace velmar_desktop_lib::bridge
