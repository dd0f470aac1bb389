/*
 * Runs the client's calls as chains of callbacks on an HTTP engine: wait for the stored sign-in,
 * send with the pair held now, and after a 401 refresh and send once more. The blocking request()
 * borrows an engine from run_locally() for its duration, while the start_* calls share the one
 * built on the caller's loop and are listed in `started` until they answer or are cancelled. The
 * token pair is shared between threads under pair_mutex. `started` and next_call have no lock,
 * which is why the start_* calls and cancel() belong to the loop's thread.
 */
#include "api/client_state.hpp"
#include "api/request_target.hpp"
#include "api/response.hpp"
#include "text/token.hpp"

namespace velmar_core::api {
namespace {

// Plain HTTP is decided once, from the base address, and holds for every transfer of this client.
http::ClientSettings http_settings(const std::string& base_url, const ClientOptions& options) {
  return {.ca_file = options.ca_file,
          .allow_plain_http = check_base_url(base_url).plain_http,
          .connect_timeout = options.connect_timeout,
          .stall_timeout = options.stall_timeout};
}

}  // namespace

// The keeper may call adopt_loaded() from its own thread before this constructor has returned, so
// the pair, its mutex and the offline store must be built before it. The offline store also reads
// the backend and service from `store`, which is moved into the keeper afterwards. A bad base
// address does not throw: base_url_ok remembers it and url_for() reports it on each call.
ApiClient::Impl::Impl(std::string base_url_in, auth::TokenStore store, ClientOptions options)
    : base_url(std::move(base_url_in)),
      base_url_ok(check_base_url(base_url).ok),
      http(http_settings(base_url, options)),
      engine(options.loop != nullptr ? std::make_unique<http::Engine>(*options.loop) : nullptr),
      offline(options.offline_folder.empty() ? nullptr
                                             : std::make_unique<offline::OfflineStore>(
                                                   options.offline_folder, store.backend(),
                                                   store.service(), options.offline_limits)),
      // An unreadable store means signed out; the error goes nowhere.
      keeper(std::move(store),
             [this](std::optional<auth::Tokens> loaded) { adopt_loaded(std::move(loaded)); }) {}

// Takes the map's contents out first, so nothing that runs during a cancel can change the map
// being walked.
ApiClient::Impl::~Impl() {
  // A running call and its transfer hold each other until one of them ends;
  // cancelling ends both, and lets a download's file go before the file
  // worker does.
  for (auto& [id, call] : std::exchange(started, {})) {
    call->cancel();
  }
}

// Takes the stored pair only while pair_changes is still 0. If the user signs in while the store
// waits to be unlocked, the older pair arriving later is dropped and cannot overwrite the new one.
// The offline store is switched under the same lock, which keeps it in step with the pair; its
// calls only queue work, so the lock is not held for disk access.
void ApiClient::Impl::adopt_loaded(std::optional<auth::Tokens> loaded) {
  std::lock_guard lock(pair_mutex);
  if (pair_changes == 0) {
    if (offline) {
      // Signed in from the last run: its store is read again. Signed out:
      // whatever a sign-out left behind goes.
      loaded ? offline->resume() : offline->sign_out();
    }
    pair = std::move(loaded);
  }
}

// Hands out a copy, so a request goes on with the token it started with even if another thread
// signs out meanwhile.
std::optional<auth::Tokens> ApiClient::Impl::current_pair() const {
  std::lock_guard lock(pair_mutex);
  return pair;
}

Result<std::string> ApiClient::Impl::url_for(std::string_view path) const {
  if (!is_safe_path(path)) {
    return std::unexpected(message(kBadPath));
  }
  if (!base_url_ok) {
    return std::unexpected(message(kBadBaseUrl));
  }
  return base_url + std::string(path);
}

// Continues on the engine's loop once the stored sign-in has been read. When it already has been,
// `next` runs inside this call, so the steps behind it must not answer their caller directly.
void ApiClient::Impl::after_load(http::Engine& engine, std::move_only_function<void()> next) {
  if (keeper.loaded()) {
    return next();
  }
  // The keeper calls back on its own thread, or at once on this one.
  keeper.when_loaded(
      [&loop = engine.loop(), next = std::move(next)]() mutable { loop.post(std::move(next)); });
}

// Sends the request with the current token and handles one 401. The Attempt is owned by whichever
// callback is pending, so it lives as long as a step is outstanding. `done` is called once, or not
// at all after a cancel.
void ApiClient::Impl::send_authorized(http::Engine& engine, std::shared_ptr<Call> call,
                                      http::Request request, Tracking tracking,
                                      Done<http::Response> done) {
  // One attempt with the pair held now; `repeat` says whether a 401 may
  // still refresh and send once more.
  struct Attempt {
    Impl& impl;
    http::Engine& engine;
    std::shared_ptr<Call> call;
    http::Request request;
    Tracking tracking;
    Done<http::Response> done;

    static void send(std::shared_ptr<Attempt> self, bool repeat) {
      // The call may have been cancelled during the wait for the sign-in or for a refresh, when
      // there was no transfer to stop.
      if (self->call->cancelled) {
        return;
      }
      // Read anew for each attempt; this is how the second one picks up the refreshed token.
      const auto held = self->impl.current_pair();
      if (!held || !text::usable_token(held->access)) {
        // Nothing is sent without a usable token. The answer is deferred because this line can
        // still be running inside the caller's start_* call.
        return answer_later<http::Response>(self->engine, std::move(self->done),
                                            std::unexpected(error::Unauthorized{}));
      }
      self->request.bearer = held->access;
      // Replaced by the second attempt, so a cancel reaches the transfer that is running now. The
      // request stays in the Attempt because it may be needed again.
      self->call->pending =
          self->impl.http.start(self->engine, self->request, http::Redirects::same_origin,
                                {.done =
                                     [self, repeat](Result<http::Response> answer) mutable {
                                       received(std::move(self), repeat, std::move(answer));
                                     },
                                 .track = self->tracking.track,
                                 .progress = self->tracking.progress,
                                 .body = self->tracking.body});
    }

    static void received(std::shared_ptr<Attempt> self, bool repeat,
                         Result<http::Response> answer) {
      if (self->call->cancelled) {
        return;
      }
      // Anything but a first 401 is final. With 401, refresh, 200 the caller gets the 200; with
      // 401, refresh, 401 it gets the second 401, so a server that keeps refusing cannot cause an
      // endless loop. A transfer that failed without an answer is not repeated.
      if (!repeat || !answer || answer->status != 401) {
        return self->done(std::move(answer));
      }
      Impl& impl = self->impl;
      // The token that was refused, not the one held now: another call may have replaced the pair
      // while this request was under way.
      const std::string used = *self->request.bearer;
      impl.refresh_after_401(self->engine, used, [self](Result<void> refreshed) mutable {
        if (self->call->cancelled) {
          return;
        }
        if (!refreshed) {
          // The reason the refresh failed becomes the answer in place of the 401.
          return self->done(std::unexpected(refreshed.error()));
        }
        send(std::move(self), false);
      });
    }
  };
  auto attempt = std::make_shared<Attempt>(Attempt{
      *this, engine, std::move(call), std::move(request), std::move(tracking), std::move(done)});
  after_load(engine, [attempt]() mutable { Attempt::send(std::move(attempt), true); });
}

// Registers a call and wraps its callback so that finishing also takes it off the list. `begin`
// runs before this returns and at most once, which lets the callers' lambdas capture their
// arguments by reference and move from them.
template <class T, class Start>
CallId ApiClient::Impl::start(Done<T> done, Start&& begin) {
  const CallId id = next_call++;
  if (!engine) {
    // With no loop to defer to, the callback runs right here, before the caller has the id.
    done(std::unexpected(message("нет цикла событий для фоновых запросов")));
    return id;
  }
  auto call = std::make_shared<Call>();
  // Listed before it begins, so the wrapper below has an entry to erase.
  started.emplace(id, call);
  begin(*engine, call, [this, id, done = std::move(done)](Result<T> outcome) mutable {
    // Erased before the answer is given: inside `done` the id is already unknown, and cancelling
    // it does nothing.
    started.erase(id);
    done(std::move(outcome));
  });
  return id;
}

// Checks the method, then the path, then the body, and sends only when all three hold. Each
// failure goes through answer_later(), so a caller never sees its callback run inside the call.
void ApiClient::Impl::request(http::Engine& engine, std::shared_ptr<Call> call,
                              std::string_view method, std::string_view path,
                              const std::optional<Json>& body, Done<Json> done) {
  const auto verb = normalize_method(method);
  if (!verb) {
    return answer_later<Json>(engine, std::move(done),
                              std::unexpected(message("неизвестный метод " + std::string(method))));
  }
  auto url = url_for(path);
  if (!url) {
    return answer_later<Json>(engine, std::move(done), std::unexpected(url.error()));
  }
  // Shared and constant because the same text may be sent twice. A null pointer means no body,
  // which differs from a JSON null: that one is sent as the text "null".
  std::shared_ptr<const std::string> body_text;
  if (body) {
    try {
      // dump() throws on strings that are not valid UTF-8; the exception becomes a Json error here
      // and does not escape into the loop.
      body_text = std::make_shared<const std::string>(body->dump());
    } catch (const Json::exception& e) {
      return answer_later<Json>(engine, std::move(done),
                                std::unexpected(error::ApiError(error::Json{e.what()})));
    }
  }
  send_authorized(
      engine, std::move(call),
      {.method = *verb,
       .url = std::move(*url),
       .bearer = std::nullopt,
       .json_body = std::move(body_text),
       .file_part = nullptr},
      {}, [write = *verb != "GET", done = std::move(done)](Result<http::Response> answer) mutable {
        if (!answer) {
          // Nothing was sent, and nothing is kept to send later.
          if (write && answer.error().unreachable()) {
            return done(std::unexpected(message(kOfflineWrite)));
          }
          return done(std::unexpected(answer.error()));
        }
        done(read_response(*answer));
      });
}

ApiClient::ApiClient(std::string base_url, auth::TokenStore store, ClientOptions options)
    : impl_(std::make_unique<Impl>(std::move(base_url), std::move(store), std::move(options))) {}

ApiClient::~ApiClient() {
  // The last change (a sign-in or sign-out just made) gets a moment to reach
  // the store; longer would keep a closed program alive.
  static_cast<void>(flush_store(std::chrono::seconds(1)));
}

bool ApiClient::is_loaded() const {
  return impl_->keeper.loaded();
}

void ApiClient::when_loaded(std::move_only_function<void()> callback) {
  impl_->keeper.when_loaded(std::move(callback));
}

// The offline store's queue is waited for first; if it runs out of time the keeper is not waited
// for and the result is false.
bool ApiClient::flush_store(std::chrono::milliseconds limit) const {
  if (impl_->offline && !impl_->offline->flush(limit)) {
    return false;
  }
  return impl_->keeper.flush(limit);
}

void ApiClient::abort_transfers() {
  // Transfers are stopped before the keeper is released, as a request still waiting in
  // after_load() has no transfer yet to abort and must find the HTTP side already closed when it
  // goes on.
  impl_->http.abort_all();
  impl_->keeper.release();
}

// Blocks until the answer is there, so capturing the arguments by reference is fine. Its Call is
// not in `started`: it has no id, and cancel() cannot reach it.
Result<Json> ApiClient::request(std::string_view method, std::string_view path,
                                const std::optional<Json>& body) {
  return http::run_locally<Result<Json>>([&](http::Engine& engine, Done<Json> done) {
    impl_->request(engine, std::make_shared<Call>(), method, path, body, std::move(done));
  });
}

// The path and body are needed only during this call, since the URL and the body text are built
// before it returns.
CallId ApiClient::start_request(std::string_view method, std::string_view path,
                                const std::optional<Json>& body, Done<Json> done) {
  return impl_->start<Json>(
      std::move(done), [&](http::Engine& engine, std::shared_ptr<Call> call, Done<Json> finish) {
        impl_->request(engine, std::move(call), method, path, body, std::move(finish));
      });
}

CallId ApiClient::start_read(std::string_view path, Done<Reading> done) {
  return impl_->start<Reading>(
      std::move(done), [&](http::Engine& engine, std::shared_ptr<Call> call, Done<Reading> finish) {
        impl_->read(engine, std::move(call), path, std::move(finish));
      });
}

CallId ApiClient::start_upload(std::string_view path, const std::filesystem::path& file_path,
                               std::string_view field, Done<Json> done, Progress progress) {
  return impl_->start<Json>(
      std::move(done), [&](http::Engine& engine, std::shared_ptr<Call> call, Done<Json> finish) {
        impl_->upload(engine, std::move(call), path, file_path, field, std::move(progress),
                      std::move(finish));
      });
}

CallId ApiClient::start_download(std::string_view path, const std::filesystem::path& save_path,
                                 Done<void> done, Progress progress) {
  return impl_->start<void>(
      std::move(done), [&](http::Engine& engine, std::shared_ptr<Call> call, Done<void> finish) {
        impl_->download(engine, std::move(call), path, save_path, std::move(progress),
                        std::move(finish));
      });
}

// An unknown, finished or already cancelled id is ignored.
void ApiClient::cancel(CallId id) {
  const auto found = impl_->started.find(id);
  if (found == impl_->started.end()) {
    return;
  }
  // Moved out of the map so that the Call outlives its entry. The entry goes before the cancel,
  // which therefore finds the list already up to date.
  const std::shared_ptr<Call> call = std::move(found->second);
  impl_->started.erase(found);
  call->cancel();
}

}  // namespace velmar_core::api
