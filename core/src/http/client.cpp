#include "http/client.hpp"

#include <cstdio>
#include <utility>

namespace velmar_core::http {
namespace {

error::ApiError network(std::string description) {
  return error::Network{std::move(description)};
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
    watch->final_headers_done = watch->status >= 200 && !(watch->status >= 300 && watch->status < 400);
  }
  return size * count;
}

constexpr const char* kAborted = "передача прервана: программа закрывается";

// libcurl calls this often during every transfer, also while it waits on a
// silent server; a non-zero answer ends the transfer at once.
int check_abort(void* aborting, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(aborting)->load() ? 1 : 0;
}

// Reads the part's bytes straight from the caller's buffer, so the file is
// not copied once more into the form.
struct PartCursor {
  const std::string* bytes = nullptr;
  std::size_t offset = 0;
};

std::size_t read_part(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto* cursor = static_cast<PartCursor*>(user);
  const std::size_t left = cursor->bytes->size() - cursor->offset;
  const std::size_t n = std::min(left, size * count);
  cursor->bytes->copy(buffer, n, cursor->offset);
  cursor->offset += n;
  return n;
}

int seek_part(void* user, curl_off_t offset, int origin) {
  auto* cursor = static_cast<PartCursor*>(user);
  if (origin != SEEK_SET || offset < 0 ||
      static_cast<std::size_t>(offset) > cursor->bytes->size()) {
    return CURL_SEEKFUNC_FAIL;
  }
  cursor->offset = static_cast<std::size_t>(offset);
  return CURL_SEEKFUNC_OK;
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

MimeForm build_form(CURL* handle, const FilePart& part, PartCursor& cursor) {
  MimeForm form(curl_mime_init(handle));
  if (!form) {
    return form;
  }
  curl_mimepart* field = curl_mime_addpart(form.get());
  cursor.bytes = part.bytes;
  if (field == nullptr || curl_mime_name(field, part.field.c_str()) != CURLE_OK ||
      curl_mime_filename(field, part.file_name.c_str()) != CURLE_OK ||
      curl_mime_type(field, part.content_type.c_str()) != CURLE_OK ||
      curl_mime_data_cb(field, static_cast<curl_off_t>(part.bytes->size()), read_part, seek_part,
                        nullptr, &cursor) != CURLE_OK) {
    form.reset();
  }
  return form;
}

// Everything one transfer lends to libcurl, kept alive until it is done.
struct Transfer {
  Response response;
  char error_text[CURL_ERROR_SIZE] = {};
  HeaderList headers;
  MimeForm form;
  PartCursor cursor;
  std::string authorization;
  StatusWatch watch;
};

// Verification, protocols, redirects and time limits: the same for every request.
void set_transport(Options& o, const ClientSettings& settings, CURLSH* caches) {
  const char* protocols = settings.allow_plain_http ? "http,https" : "https";
  o.set(CURLOPT_PROTOCOLS_STR, protocols);
  o.set(CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  o.set(CURLOPT_FOLLOWLOCATION, 1L);
  o.set(CURLOPT_MAXREDIRS, 10L);
  o.set(CURLOPT_UNRESTRICTED_AUTH, 0L);  // "Authorization" stays with its origin
  o.set(CURLOPT_NOSIGNAL, 1L);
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
    t.form = build_form(handle, *request.file_part, t.cursor);
    ok = ok && t.form != nullptr;
    // File names are escaped with backslashes, as multipart forms do.
    o.set(CURLOPT_MIME_OPTIONS, static_cast<long>(CURLMIMEOPT_FORMESCAPE));
    o.set(CURLOPT_MIMEPOST, t.form.get());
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
  // kept (a 303 turns a POST into a GET; HEAD reads no body). Every other
  // method, or a GET or HEAD with a body, is sent as given.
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

}  // namespace

Client::Client(ClientSettings settings) : settings_(std::move(settings)) {
  ensure_curl_initialized();
}

void Client::abort_all() {
  aborting_ = true;
}

error::Result<Response> Client::perform(const Request& request) {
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
    return std::move(t.response);
  }
  std::string failure = sent == CURLE_ABORTED_BY_CALLBACK ? kAborted
                        : t.error_text[0] != '\0'          ? t.error_text
                                                            : curl_easy_strerror(sent);
  if (sent != CURLE_ABORTED_BY_CALLBACK && t.watch.final_headers_done &&
      t.watch.status == t.response.status) {
    t.response.body_failure = std::move(failure);
    return std::move(t.response);
  }
  return std::unexpected(network(std::move(failure)));
}

}  // namespace velmar_core::http
