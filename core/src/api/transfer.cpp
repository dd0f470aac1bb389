/*
 * Sends a file as a form part, and streams an answer's body to disk. Both transfers check the
 * path, then hand the request to send_authorized with a completion that flushes the progress gate
 * before it gives the result. An upload opens its file up front and reads the answer as JSON. A
 * download feeds chunks to a shared DownloadFile, then settles or abandons it depending on the
 * answer, and reports only after that, unless the call was cancelled. The blocking versions run
 * the same code on a local engine without progress.
 */
#include <chrono>

#include "api/client_state.hpp"
#include "api/download_file.hpp"
#include "api/file_io.hpp"
#include "api/response.hpp"
#include "api/upload_name.hpp"

namespace velmar_core::api {
namespace {

// Passes on a transfer's byte counts at most every kEvery, and the last
// count once more when the transfer is done.
class ProgressGate {
 public:
  static constexpr std::chrono::milliseconds kEvery{125};

  explicit ProgressGate(Progress report) : report_(std::move(report)) {}

  // The first count passes at once. After that a count must differ from the last one sent and come
  // at least 125 ms later: of new counts at 0, 50 and 130 ms, the second is held back. There is no
  // lock, so the calls must not overlap.
  void seen(std::int64_t done, std::int64_t total) {
    last_ = {done, total};
    const auto now = std::chrono::steady_clock::now();
    if (last_ != sent_ && (!reported_ || now - reported_at_ >= kEvery)) {
      send(now);
    }
  }

  void finish() {
    // Sends a final count that came too soon after the previous report. A transfer that never
    // reported stays silent.
    if (reported_ && last_ != sent_) {
      send(std::chrono::steady_clock::now());
    }
  }

 private:
  void send(std::chrono::steady_clock::time_point now) {
    reported_ = true;
    reported_at_ = now;
    sent_ = last_;
    report_(last_.first, last_.second);
  }

  Progress report_;
  bool reported_ = false;
  std::chrono::steady_clock::time_point reported_at_;
  std::pair<std::int64_t, std::int64_t> last_{0, 0};
  // Not {0, 0}, so that a first count of zero bytes still differs and is reported.
  std::pair<std::int64_t, std::int64_t> sent_{-1, -1};
};

// Without a gate the tracking stays at its defaults; download() still adds its body sink
// afterwards.
Tracking tracking_for(http::Track track, const std::shared_ptr<ProgressGate>& gate) {
  if (!gate) {
    return {};
  }
  return {.track = track,
          .progress = [gate](std::int64_t done, std::int64_t total) { gate->seen(done, total); },
          .body = nullptr};
}

std::shared_ptr<ProgressGate> gate_for(Progress progress) {
  // An empty Progress gives no gate, so ProgressGate never calls an empty function.
  return progress ? std::make_shared<ProgressGate>(std::move(progress)) : nullptr;
}

}  // namespace

void ApiClient::Impl::upload(http::Engine& engine, std::shared_ptr<Call> call,
                             std::string_view path, const std::filesystem::path& file_path,
                             std::string_view field, Progress progress, Done<Json> done) {
  auto url = url_for(path);
  if (!url) {
    return answer_later<Json>(engine, std::move(done), std::unexpected(url.error()));
  }
  if (!is_usable_field_name(field)) {
    return answer_later<Json>(
        engine, std::move(done),
        std::unexpected(message(
            "неверное имя поля формы: нужен текст без переводов строки и управляющих символов")));
  }
  // Opened before the token is looked at: a missing file is reported even
  // when signed out, and nothing is sent.
  auto file = open_upload_file(file_path);
  if (!file) {
    return answer_later<Json>(engine, std::move(done),
                              std::unexpected(message("файл: " + file.error())));
  }
  // The content type is worked out from the cleaned name, so it agrees with the file name sent
  // beside it.
  const std::string name = upload_file_name(file_path.filename().string());
  auto part =
      std::make_shared<const http::FilePart>(http::FilePart{.field = std::string(field),
                                                            .file_name = name,
                                                            .content_type = mime_from_name(name),
                                                            .bytes = nullptr,
                                                            .file = std::move(*file)});
  auto gate = gate_for(std::move(progress));
  send_authorized(engine, std::move(call),
                  {.method = "POST",
                   .url = std::move(*url),
                   .bearer = std::nullopt,
                   .json_body = nullptr,
                   .file_part = std::move(part)},
                  tracking_for(http::Track::upload, gate),
                  [gate, done = std::move(done)](Result<http::Response> answer) mutable {
                    if (gate) {
                      // Before `done`, so the last byte count arrives ahead of the result.
                      gate->finish();
                    }
                    if (!answer) {
                      return done(std::unexpected(answer.error()));
                    }
                    done(read_response(*answer));
                  });
}

void ApiClient::Impl::download(http::Engine& engine, std::shared_ptr<Call> call,
                               std::string_view path, const std::filesystem::path& save_path,
                               Progress progress, Done<void> done) {
  auto url = url_for(path);
  if (!url) {
    return answer_later<void>(engine, std::move(done), std::unexpected(url.error()));
  }
  // The body goes to the file as it arrives. A pause is for the transfer
  // running now; a call that is gone or cancelled has none to go on with.
  auto file = std::make_shared<DownloadFile>(
      files, engine.loop(), save_path, [weak = std::weak_ptr<Call>(call)] {
        // The weak pointer avoids a cycle: the call's on_cancel holds the file, and the file holds
        // this callback. A strong one would keep both alive.
        if (const auto running = weak.lock(); running && !running->cancelled) {
          running->pending.resume();
        }
      });
  call->on_cancel = [file] { file->abandon(); };
  auto gate = gate_for(std::move(progress));
  Tracking tracking = tracking_for(http::Track::download, gate);
  // Shares ownership of the file, which therefore lasts as long as chunks can still arrive.
  tracking.body = [file](std::string_view bytes) { return file->take(bytes); };
  send_authorized(
      engine, call,
      {.method = "GET",
       .url = std::move(*url),
       .bearer = std::nullopt,
       .json_body = nullptr,
       .file_part = nullptr},
      std::move(tracking),
      [call, gate, file, done = std::move(done)](Result<http::Response> answer) mutable {
        if (gate) {
          gate->finish();
        }
        if (!answer || !is_success(answer->status)) {
          // A refused download must not leave its bytes as the saved file, so the file is given up
          // first and the caller hears of the failure afterwards. The failure is worked out now,
          // while `answer` still exists.
          return file->abandon_then(
              [call, done = std::move(done),
               failure = answer ? download_refusal(*answer) : answer.error()]() mutable {
                // Checked when the callback runs, because the call may be cancelled while the file
                // is being given up; `done` is then not called.
                if (!call->cancelled) {
                  done(std::unexpected(std::move(failure)));
                }
              });
        }
        // Despite its name, `broken` holds a value when the body arrived whole, and settle() then
        // gets true. That value points into `answer`, which is gone once this completion returns,
        // so the callback below may use only the error or the fact that there is a value.
        auto broken = whole_body(*answer);
        file->settle(broken.has_value(), [call, broken = std::move(broken), done = std::move(done)](
                                             DownloadFile::Outcome outcome) mutable {
          if (call->cancelled) {
            return;
          }
          switch (outcome.kind) {
            case DownloadFile::Outcome::Kind::saved:
              return done({});
            case DownloadFile::Outcome::Kind::write_failed:
              // Reached even when the whole body arrived: the transfer succeeded but the disk did
              // not, so the system's text is passed on.
              return done(std::unexpected(message("сохранение файла: " + outcome.os_text)));
            case DownloadFile::Outcome::Kind::abandoned:
              break;
          }
          // Only a body that broke off is abandoned here: a cancelled call
          // has returned above.
          done(std::unexpected(broken ? error::ApiError(error::Network{"передача прервана"})
                                      : std::move(broken.error())));
        });
      });
}

Result<Json> ApiClient::upload(std::string_view path, const std::filesystem::path& file_path,
                               std::string_view field) {
  return http::run_locally<Result<Json>>([&](http::Engine& engine, Done<Json> done) {
    // The empty Progress means no gate is made. The references captured here stay valid because
    // run_locally returns only with the result.
    impl_->upload(engine, std::make_shared<Call>(), path, file_path, field, {}, std::move(done));
  });
}

Result<void> ApiClient::download(std::string_view path, const std::filesystem::path& save_path) {
  return http::run_locally<Result<void>>([&](http::Engine& engine, Done<void> done) {
    // This Call is created here and not given to the caller, who therefore has no handle to cancel
    // the download with.
    impl_->download(engine, std::make_shared<Call>(), path, save_path, {}, std::move(done));
  });
}

}  // namespace velmar_core::api
