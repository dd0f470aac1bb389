#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "http/curl_handles.hpp"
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
  std::optional<std::string> bearer;       // sent as "Authorization: Bearer …"
  const std::string* json_body = nullptr;  // sent as application/json
  const FilePart* file_part = nullptr;     // sent as multipart/form-data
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

// HTTP/1.1 over libcurl, safe to use from several threads at once. Failures
// to connect or send, and any failure before a final status arrived, are
// Network errors; a status is never an error.
class Client {
 public:
  explicit Client(ClientSettings settings);
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  error::Result<Response> perform(const Request& request, Redirects redirects = Redirects::none);

  // Ends every transfer in flight within a moment (they fail as Network) and
  // fails every later one at once. For the end of the program.
  void abort_all();

 private:
  // One exchange; `location` gets the target of a redirect answer.
  error::Result<Response> perform_once(const Request& request, std::string& location);

  ClientSettings settings_;
  std::atomic<bool> aborting_{false};
  SharedCaches caches_;  // outlives every pooled handle (declared first)
  HandlePool pool_;
};

}  // namespace velmar_core::http
