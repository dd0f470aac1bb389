#include "http/client.hpp"

#include <cstdio>
#include <utility>

namespace velmar_core::http {
namespace {

error::ApiError network(std::string description, bool unreachable = false) {
  return error::Network{.description = std::move(description), .unreachable = unreachable};
}

// Failures that mean no server answered at all: no name, no connection, or
// no word within the time limits. A reset or a stall midway is not one.
bool is_unreachable(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
      return true;
    default:
      return false;
  }
}

std::size_t collect_body(char* data, std::size_t size, std::size_t count, void* user) {
  try {
    static_cast<std::string*>(user)->append(data, size * count);
  } catch (...) {
    return 0;  // libcurl then fails the transfer with a write error.
  }
  return size * count;
}

// Watches header lines for the status of the answer that is not a redirect
// on the way (nor an interim 1xx) and whose header block ended, so a transfer
// that breaks later is known to have a status with an unreadable body.
struct StatusWatch {
  long status = 0;
  bool final_headers_done = false;
};

std::size_t watch_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* watch = static_cast<StatusWatch*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    const auto space = line.find(' ');
    long status = 0;
    if (space != std::string_view::npos && line.size() >= space + 4) {
      for (char c : line.substr(space + 1, 3)) {
        status = c >= '0' && c <= '9' ? status * 10 + (c - '0') : -1000;
      }
    }
    watch->status = status;
    watch->final_headers_done = false;
  } else if (line == "\r\n" || line == "\n") {
    watch->final_headers_done =
        watch->status >= 200 && !(watch->status >= 300 && watch->status < 400);
  }
  return size * count;
}

constexpr const char* kAborted = "передача прервана: программа закрывается";

// libcurl calls this often during every transfer, also while it waits on a
// silent server; a non-zero answer ends the transfer at once.
int check_abort(void* aborting, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(aborting)->load() ? 1 : 0;
}

// Borrows a handle from the pool for one transfer and gives it back, with its
// live connection, at the end.
class Lease {
 public:
  explicit Lease(HandlePool& pool) : pool_(pool), handle_(pool.acquire()) {}
  ~Lease() {
    if (handle_) {
      curl_easy_reset(handle_.get());  // drops its pointers into the transfer's buffers
      pool_.release(std::move(handle_));
    }
  }
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
  CURL* get() const { return handle_.get(); }

 private:
  HandlePool& pool_;
  EasyHandle handle_;
};

// Collects the first setopt failure instead of checking each call.
class Options {
 public:
  explicit Options(CURL* handle) : handle_(handle) {}
  template <class Value>
  void set(CURLoption option, Value value) {
    if (status_ == CURLE_OK) {
      status_ = curl_easy_setopt(handle_, option, value);
    }
  }
  CURLcode status() const { return status_; }

 private:
  CURL* handle_;
  CURLcode status_ = CURLE_OK;
};

// Everything one transfer lends to libcurl, kept alive until it is done.
struct Transfer {
  Response response;
  char error_text[CURL_ERROR_SIZE] = {};
  HeaderList headers;
  UploadForm upload;
  std::string authorization;
  StatusWatch watch;
};

// Verification, protocols, redirects and time limits: the same for every request.
void set_transport(Options& o, const ClientSettings& settings, CURLSH* caches) {
  const char* protocols = settings.allow_plain_http ? "http,https" : "https";
  o.set(CURLOPT_PROTOCOLS_STR, protocols);
  o.set(CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  // Redirects are followed by Client::perform, which sees where they lead
  // before anything is sent there.
  o.set(CURLOPT_FOLLOWLOCATION, 0L);
  o.set(CURLOPT_NOSIGNAL, 1L);
  // A name lookup still running when the program closes is left to the
  // system instead of being waited for (it can take half a minute).
  o.set(CURLOPT_QUICK_EXIT, 1L);
  o.set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  o.set(CURLOPT_SSL_VERIFYPEER, 1L);
  o.set(CURLOPT_SSL_VERIFYHOST, 2L);
  if (!settings.ca_file.empty()) {
    o.set(CURLOPT_CAINFO, settings.ca_file.c_str());
    o.set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  }
  o.set(CURLOPT_CONNECTTIMEOUT_MS,
        static_cast<long>(std::chrono::milliseconds(settings.connect_timeout).count()));
  // No CURLOPT_TIMEOUT: it would cut off large files. A stall fails instead.
  o.set(CURLOPT_LOW_SPEED_LIMIT, 1L);
  o.set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(settings.stall_timeout.count()));
  o.set(CURLOPT_TCP_KEEPALIVE, 1L);
  if (caches != nullptr) {
    o.set(CURLOPT_SHARE, caches);
  }
}

// Method, headers and body. False when a header or the form cannot be built.
bool set_request(Options& o, CURL* handle, const Request& request, Transfer& t) {
  bool ok = true;
  if (request.bearer) {
    t.authorization = "Authorization: Bearer " + *request.bearer;
    ok = ok && append_header(t.headers, t.authorization.c_str());
  }
  if (request.file_part != nullptr) {
    ok = ok && attach_upload_form(handle, *request.file_part, t.upload);
    ok = ok && append_header(t.headers, "Expect:");
  } else if (request.json_body != nullptr) {
    o.set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.json_body->size()));
    o.set(CURLOPT_POSTFIELDS, request.json_body->data());
    ok = ok && append_header(t.headers, "Content-Type: application/json") &&
         append_header(t.headers, "Expect:");
  } else if (request.method == "GET") {
    o.set(CURLOPT_HTTPGET, 1L);
  } else if (request.method == "HEAD") {
    o.set(CURLOPT_NOBODY, 1L);
  } else if (request.method == "POST") {
    // A POST without a body: zero length and no content type.
    o.set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    o.set(CURLOPT_POSTFIELDS, "");
    ok = ok && append_header(t.headers, "Content-Type:");
  }
  // libcurl's own handling of POST, and of GET and HEAD without a body, is
  // kept (HEAD reads no body). Every other method, or a GET or HEAD with a
  // body, is sent as given.
  const bool has_body = request.file_part != nullptr || request.json_body != nullptr;
  const bool native_method = request.method == "POST" ||
                             (!has_body && (request.method == "GET" || request.method == "HEAD"));
  if (!native_method) {
    o.set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  if (t.headers) {
    o.set(CURLOPT_HTTPHEADER, t.headers.get());
  }
  return ok;
}

// Scheme, host and port of an absolute URL; nullopt when it does not parse.
std::optional<std::string> origin_of(const std::string& url) {
  UrlHandle parsed(curl_url());
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    return std::nullopt;
  }
  std::string origin;
  for (const CURLUPart part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
    char* text = nullptr;
    if (curl_url_get(parsed.get(), part, &text, CURLU_DEFAULT_PORT) != CURLUE_OK) {
      return std::nullopt;
    }
    origin += text;
    origin += '\n';
    curl_free(text);
  }
  for (char& c : origin) {
    c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return origin;
}

bool is_followed_status(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A redirect of `request` to `location` with `status`, as browsers send it:
// 303 (and 301 or 302 after a POST) becomes a GET without a body; 307 and
// 308 repeat the request as it was.
Request redirected(const Request& request, long status, std::string location) {
  Request next = request;
  next.url = std::move(location);
  const bool to_get = (status == 303 && request.method != "HEAD") ||
                      ((status == 301 || status == 302) && request.method == "POST");
  if (to_get) {
    next.method = "GET";
    next.json_body = nullptr;
    next.file_part = nullptr;
  }
  return next;
}

constexpr int kMaxRedirects = 10;

}  // namespace

Client::Client(ClientSettings settings) : settings_(std::move(settings)) {
  ensure_curl_initialized();
}

void Client::abort_all() {
  aborting_ = true;
}

error::Result<Response> Client::perform(const Request& request, Redirects redirects) {
  Request hop = request;
  for (int followed = 0;; ++followed) {
    std::string location;
    auto answer = perform_once(hop, location);
    if (!answer || redirects == Redirects::none || location.empty() ||
        !is_followed_status(answer->status)) {
      return answer;
    }
    if (followed == kMaxRedirects) {
      return std::unexpected(network("слишком много перенаправлений"));
    }
    const auto from = origin_of(hop.url);
    if (!from || from != origin_of(location)) {
      return std::unexpected(
          network("сервер перенаправил запрос на другой адрес; туда запрос не отправлен"));
    }
    hop = redirected(hop, answer->status, std::move(location));
  }
}

error::Result<Response> Client::perform_once(const Request& request, std::string& location) {
  if (aborting_) {
    return std::unexpected(network(kAborted));
  }
  // Declared before the lease, so the lease's reset clears the handle's
  // pointers into the transfer while its buffers still exist.
  Transfer t;
  Lease lease(pool_);  // pooled handles come back reset, with their connections
  CURL* handle = lease.get();
  if (handle == nullptr) {
    return std::unexpected(network("не удалось создать HTTP-клиент"));
  }
  Options o(handle);
  o.set(CURLOPT_URL, request.url.c_str());
  set_transport(o, settings_, caches_.get());
  o.set(CURLOPT_ERRORBUFFER, t.error_text);
  o.set(CURLOPT_WRITEFUNCTION, &collect_body);
  o.set(CURLOPT_WRITEDATA, &t.response.body);
  o.set(CURLOPT_HEADERFUNCTION, &watch_header);
  o.set(CURLOPT_HEADERDATA, &t.watch);
  o.set(CURLOPT_NOPROGRESS, 0L);
  o.set(CURLOPT_XFERINFOFUNCTION, &check_abort);
  o.set(CURLOPT_XFERINFODATA, &aborting_);
  if (!set_request(o, handle, request, t)) {
    return std::unexpected(network("не удалось собрать запрос"));
  }
  if (o.status() != CURLE_OK) {
    return std::unexpected(network(curl_easy_strerror(o.status())));
  }
  const CURLcode sent = curl_easy_perform(handle);
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &t.response.status);
  if (sent == CURLE_OK) {
    char* redirect = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK &&
        redirect != nullptr) {
      location = redirect;
    }
    return std::move(t.response);
  }
  std::string failure = sent == CURLE_ABORTED_BY_CALLBACK ? kAborted
                        : t.error_text[0] != '\0'         ? t.error_text
                                                          : curl_easy_strerror(sent);
  if (sent != CURLE_ABORTED_BY_CALLBACK && t.watch.final_headers_done &&
      t.watch.status == t.response.status) {
    t.response.body_failure = std::move(failure);
    return std::move(t.response);
  }
  return std::unexpected(network(std::move(failure), is_unreachable(sent)));
}

}  // namespace velmar_core::http
