#include "api/client_state.hpp"
#include "api/response.hpp"

namespace velmar_core::api {
namespace {

// How long a GET that found no server waits for the store to answer; the
// store is busy only while it opens or a sign-in changes it.
constexpr std::chrono::milliseconds kFindLimit{1500};

bool is_unreachable(const error::ApiError& failure) {
  const auto* network = std::get_if<error::Network>(&failure.kind());
  return network != nullptr && network->unreachable;
}

}  // namespace

// The seam between the GET path and the offline store: a good answer is
// kept, and when no server answered the kept one is served with its time.
Result<Reading> read_through(offline::OfflineStore* store, std::string_view path,
                             const std::function<Result<http::Response>()>& send) {
  const std::uint64_t ticket = store != nullptr ? store->ticket() : 0;
  auto answer = send();
  if (!answer) {
    if (store != nullptr && is_unreachable(answer.error())) {
      if (auto kept = store->find(path, kFindLimit)) {
        auto body = read_response(
            {.status = 200, .body = std::move(kept->body), .body_failure = std::nullopt});
        if (body) {
          return Reading{std::move(*body), kept->stored_at_ms};
        }
      }
    }
    return std::unexpected(answer.error());
  }
  auto body = read_response(*answer);
  if (!body) {
    return std::unexpected(body.error());
  }
  if (store != nullptr) {
    store->keep(ticket, path, std::move(answer->body));
  }
  return Reading{std::move(*body), std::nullopt};
}

Result<Reading> ApiClient::read(std::string_view path) {
  auto url = impl_->url_for(path);
  if (!url) {
    return std::unexpected(url.error());
  }
  return read_through(impl_->offline.get(), path, [&] {
    return impl_->send_authorized({.method = "GET",
                                   .url = *url,
                                   .bearer = std::nullopt,
                                   .json_body = nullptr,
                                   .file_part = nullptr});
  });
}

}  // namespace velmar_core::api
