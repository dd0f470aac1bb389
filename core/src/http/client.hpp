#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/curl_handles.hpp"
#include "http/engine.hpp"
#include "http/upload_form.hpp"
#include "velmar_core/error.hpp"

namespace velmar_core::http {

struct ClientSettings {
  std::string ca_file;            // empty: the OS trust store
  bool allow_plain_http = false;  // loopback demo and test servers only
  std::chrono::seconds connect_timeout{10};
  std::chrono::seconds stall_timeout{30};  // no bytes moved for this long fails
};

struct Request {
  std::string method;  // an upper-case method token
  std::string url;
  std::optional<std::string> bearer;             // sent as "Authorization: Bearer …"
  std::shared_ptr<const std::string> json_body;  // sent as application/json
  std::shared_ptr<const FilePart> file_part;     // sent as multipart/form-data
};

struct Response {
  long status = 0;
  std::string body;
  // Set when the status and headers arrived but the body could not be read
  // whole (a reset or a stall midway); `body` then holds what did arrive.
  std::optional<std::string> body_failure;
};

// Which redirects a request follows. Whatever is followed goes out whole
// again (body and token), so only the request's own origin is trusted.
enum class Redirects {
  none,         // a 3xx is the answer
  same_origin,  // followed within the scheme, host and port; elsewhere fails
};

// Which bytes a transfer's progress counts.
enum class Track { none, upload, download };

// What a body sink did with the bytes it was handed.
enum class Taken {
  all,     // kept; go on
  full,    // none kept: the transfer pauses until Pending::resume()
  failed,  // none kept: the transfer ends (the sink knows why)
};

// Takes the body of a final 2xx answer in place of Response::body, chunk by
// chunk as it arrives, from within libcurl.
using BodySink = std::function<Taken(std::string_view bytes)>;

struct Hooks {
  std::move_only_function<void(error::Result<Response>)> done;
  Track track = Track::none;
  // Bytes done and expected (0 when unknown), called from within libcurl.
  std::function<void(std::int64_t done, std::int64_t total)> progress;
  // Empty: the body is collected in Response::body, whatever the status.
  BodySink body;
};

class Exchange;

// A transfer in flight; cancel() stops it at once (the connection is
// closed) and its `done` is never called. Loop thread only.
class Pending {
 public:
  Pending() = default;
  explicit Pending(std::shared_ptr<Exchange> exchange) : exchange_(std::move(exchange)) {}
  void cancel();
  // Goes on with a transfer its body sink paused; nothing when it is not
  // paused or no longer running.
  void resume();

 private:
  std::shared_ptr<Exchange> exchange_;
};

// HTTP/1.1 over libcurl's multi interface. Failures to connect or send, and
// any failure before a final status arrived, are Network errors; a status is
// never an error. Safe to use from several threads, each with its own engine.
class Client {
 public:
  explicit Client(ClientSettings settings);
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Starts `request` on `engine`; `hooks.done` runs on the engine's loop,
  // never inside this call.
  Pending start(Engine& engine, Request request, Redirects redirects, Hooks hooks);

  // Ends every transfer in flight within a moment (they fail as Network) and
  // fails every later one at once. For the end of the program.
  void abort_all();
  bool aborting() const { return aborting_.load(); }

  const ClientSettings& settings() const { return settings_; }
  CURLSH* caches() const { return caches_.get(); }
  HandlePool& pool() { return pool_; }

 private:
  ClientSettings settings_;
  std::atomic<bool> aborting_{false};
  std::mutex live_mutex_;
  std::vector<std::weak_ptr<Exchange>> live_;  // for abort_all()
  SharedCaches caches_;                        // outlives every pooled handle (declared first)
  HandlePool pool_;
};

// The calling thread's own loop and engine, for the blocking calls: the
// same engine as the main loop's, run until the answer is in.
struct LocalEngine {
  loop::PollLoop loop;
  Engine engine{loop};
  static LocalEngine& of_this_thread();
};

// Runs `start` on the calling thread's loop until it has called back, and
// returns what it called back with.
template <class T, class Start>
T run_locally(Start&& start) {
  LocalEngine& local = LocalEngine::of_this_thread();
  std::optional<T> out;
  start(local.engine, [&out](T value) { out.emplace(std::move(value)); });
  local.loop.run_until([&] { return out.has_value(); });
  return std::move(*out);
}

}  // namespace velmar_core::http
