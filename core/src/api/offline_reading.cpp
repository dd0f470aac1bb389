/*
 * Performs a GET that can fall back on the offline store. The asynchronous read sends the request
 * with the held tokens, then either parses the answer and hands its body to the store, or looks up
 * a stored body under the same path. The other read runs it on a local engine with a fresh Call
 * and returns the result.
 */
#include "api/client_state.hpp"
#include "api/response.hpp"

namespace velmar_core::api {
// A good answer is kept; when no server answered, the kept one is served with
// its time. A refusal (any status) is never replaced.
void ApiClient::Impl::read(http::Engine& engine, std::shared_ptr<Call> call, std::string_view path,
                           Done<Reading> done) {
  auto url = url_for(path);
  if (!url) {
    return answer_later<Reading>(engine, std::move(done), std::unexpected(url.error()));
  }
  offline::OfflineStore* store = offline.get();
  // Drawn before the request goes out, so keep() gets the value from the start of the request, not
  // from the arrival of its answer.
  const std::uint64_t ticket = store != nullptr ? store->ticket() : 0;
  send_authorized(
      engine, std::move(call),
      {.method = "GET",
       .url = std::move(*url),
       .bearer = std::nullopt,
       .json_body = nullptr,
       .file_part = nullptr},
      {},
      [&engine, store, ticket, target = std::string(path),
       done = std::move(done)](Result<http::Response> answer) mutable {
        if (!answer) {
          if (store == nullptr || !answer.error().unreachable()) {
            return done(std::unexpected(answer.error()));
          }
          store->find_then(target, [&engine, failure = answer.error(), done = std::move(done)](
                                       std::optional<offline::Stored> kept) mutable {
            // Posted so that `done` runs on the engine's thread, whichever thread the lookup
            // answers on.
            engine.loop().post([kept = std::move(kept), failure = std::move(failure),
                                done = std::move(done)]() mutable {
              if (kept) {
                auto body = read_response(
                    {.status = 200, .body = std::move(kept->body), .body_failure = std::nullopt});
                if (body) {
                  return done(Reading{std::move(*body), kept->stored_at_ms});
                }
              }
              // Nothing kept, or a kept body that no longer parses: the caller gets the original
              // failure.
              done(std::unexpected(std::move(failure)));
            });
          });
          return;
        }
        auto body = read_response(*answer);
        if (!body) {
          return done(std::unexpected(body.error()));
        }
        // Reached only after the body has parsed, so an unreadable answer is not kept.
        if (store != nullptr) {
          store->keep(ticket, target, std::move(answer->body));
        }
        done(Reading{std::move(*body), std::nullopt});
      });
}

Result<Reading> ApiClient::read(std::string_view path) {
  return http::run_locally<Result<Reading>>([&](http::Engine& engine, Done<Reading> done) {
    impl_->read(engine, std::make_shared<Call>(), path, std::move(done));
  });
}

}  // namespace velmar_core::api
