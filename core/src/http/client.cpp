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
      curl_easy_reset(handle_.get());  // drops pointers into this transfer's buffers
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

}  // namespace

Client::Client(ClientSettings settings) : settings_(std::move(settings)) {
  ensure_curl_initialized();
}

error::Result<Response> Client::perform(const Request& request) {
  Lease lease(pool_);
  CURL* handle = lease.get();
  if (handle == nullptr) {
    return std::unexpected(network("не удалось создать HTTP-клиент"));
  }
  curl_easy_reset(handle);

  Response response;
  char error_text[CURL_ERROR_SIZE] = {};
  HeaderList headers;
  MimeForm form;
  PartCursor cursor;
  std::string authorization;
  bool headers_ok = true;

  const char* protocols = settings_.allow_plain_http ? "http,https" : "https";
  Options o(handle);
  o.set(CURLOPT_URL, request.url.c_str());
  o.set(CURLOPT_PROTOCOLS_STR, protocols);
  o.set(CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  o.set(CURLOPT_FOLLOWLOCATION, 1L);
  o.set(CURLOPT_MAXREDIRS, 10L);
  o.set(CURLOPT_UNRESTRICTED_AUTH, 0L);
  o.set(CURLOPT_NOSIGNAL, 1L);
  o.set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  o.set(CURLOPT_SSL_VERIFYPEER, 1L);
  o.set(CURLOPT_SSL_VERIFYHOST, 2L);
  if (!settings_.ca_file.empty()) {
    o.set(CURLOPT_CAINFO, settings_.ca_file.c_str());
    o.set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  }
  o.set(CURLOPT_CONNECTTIMEOUT_MS,
        static_cast<long>(std::chrono::milliseconds(settings_.connect_timeout).count()));
  o.set(CURLOPT_LOW_SPEED_LIMIT, 1L);
  o.set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(settings_.stall_timeout.count()));
  o.set(CURLOPT_TCP_KEEPALIVE, 1L);
  if (caches_.get() != nullptr) {
    o.set(CURLOPT_SHARE, caches_.get());
  }
  o.set(CURLOPT_ERRORBUFFER, error_text);
  o.set(CURLOPT_WRITEFUNCTION, &collect_body);
  o.set(CURLOPT_WRITEDATA, &response.body);

  if (request.bearer) {
    authorization = "Authorization: Bearer " + *request.bearer;
    headers_ok = headers_ok && append_header(headers, authorization.c_str());
  }
  if (request.file_part != nullptr) {
    form = build_form(handle, *request.file_part, cursor);
    if (!form) {
      return std::unexpected(error::ApiError(error::Message{"не удалось собрать форму файла"}));
    }
    o.set(CURLOPT_MIME_OPTIONS, static_cast<long>(CURLMIMEOPT_FORMESCAPE));
    o.set(CURLOPT_MIMEPOST, form.get());
    headers_ok = headers_ok && append_header(headers, "Expect:");
  } else if (request.json_body != nullptr) {
    o.set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.json_body->size()));
    o.set(CURLOPT_POSTFIELDS, request.json_body->data());
    headers_ok = headers_ok && append_header(headers, "Content-Type: application/json") &&
                 append_header(headers, "Expect:");
  } else if (request.method == "GET") {
    o.set(CURLOPT_HTTPGET, 1L);
  } else if (request.method == "HEAD") {
    o.set(CURLOPT_NOBODY, 1L);
  } else if (request.method == "POST") {
    // A POST without a body: zero length and no content type.
    o.set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    o.set(CURLOPT_POSTFIELDS, "");
    headers_ok = headers_ok && append_header(headers, "Content-Type:");
  }
  // GET and POST keep libcurl's own handling (it changes POST to GET on a
  // 303, for instance); every other method is sent as given.
  const bool own_method =
      request.method != "GET" && request.method != "POST" &&
      !(request.method == "HEAD" && request.json_body == nullptr && request.file_part == nullptr);
  if (own_method) {
    o.set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  if (!headers_ok) {
    return std::unexpected(network("нет памяти для заголовков"));
  }
  if (headers) {
    o.set(CURLOPT_HTTPHEADER, headers.get());
  }
  if (o.status() != CURLE_OK) {
    return std::unexpected(network(curl_easy_strerror(o.status())));
  }

  const CURLcode sent = curl_easy_perform(handle);
  if (sent != CURLE_OK) {
    return std::unexpected(network(error_text[0] != '\0' ? error_text : curl_easy_strerror(sent)));
  }
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
  return response;
}

}  // namespace velmar_core::http
