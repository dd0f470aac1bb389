#include "http/client.hpp"

#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

#include "velmar_core/event_loop.hpp"

namespace velmar_core::http {
namespace {

error::ApiError network(std::string description) {
  return error::Network{std::move(description)};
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

// Failures that say nothing answered: the page shows its offline bar for
// these. A reset or a broken answer means the server is there.
bool unreachable(CURLcode code, long status) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
      return true;
    case CURLE_OPERATION_TIMEDOUT:
      return status == 0;
    default:
      return false;
  }
}

constexpr const char* kAborted = "передача прервана: программа закрывается";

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
  if (request.file_part) {
    ok = ok && attach_upload_form(handle, *request.file_part, t.upload);
    ok = ok && append_header(t.headers, "Expect:");
  } else if (request.json_body) {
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
  const bool has_body = request.file_part || request.json_body;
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
    next.json_body.reset();
    next.file_part.reset();
  }
  return next;
}

constexpr int kMaxRedirects = 10;

}  // namespace

// One request and the redirects it follows, on one engine. Owned by the
// engine's callback while a hop runs, and by its Pending.
class Exchange : public std::enable_shared_from_this<Exchange> {
 public:
  Exchange(Client& client, Engine& engine, Request request, Redirects redirects, Hooks hooks)
      : client_(client),
        engine_(engine),
        hop_(std::move(request)),
        redirects_(redirects),
        hooks_(std::move(hooks)) {}
  ~Exchange() { release_handle(); }
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;

  void begin() {
    if (auto failed = start_hop(); !failed.empty()) {
      fail_later(std::move(failed));
    }
  }

  // Ends the exchange now as aborted. On the engine's thread.
  void abort() {
    if (!hooks_.done) {
      return;
    }
    if (handle_) {
      engine_.remove(handle_.get());
    }
    answer(std::unexpected(network(kAborted)));
  }

  Engine& engine() const { return engine_; }

  void cancel() {
    hooks_.done = nullptr;
    hooks_.progress = nullptr;
    hooks_.body = nullptr;
    if (handle_) {
      engine_.remove(handle_.get());
    }
    release_handle();
  }

  void resume() {
    if (handle_) {
      // libcurl hands the bytes it kept back to on_body from within this
      // call, and runs the transfer on from the loop's next turn.
      curl_easy_pause(handle_.get(), CURLPAUSE_CONT);
    }
  }

 private:
  // Starts the current hop; the refusal's sentence when it cannot start.
  std::string start_hop() {
    if (client_.aborting()) {
      return kAborted;
    }
    transfer_ = std::make_unique<Transfer>();
    handle_ = client_.pool().acquire();
    CURL* handle = handle_.get();
    if (handle == nullptr) {
      return "не удалось создать HTTP-клиент";
    }
    Transfer& t = *transfer_;
    Options o(handle);
    o.set(CURLOPT_URL, hop_.url.c_str());
    set_transport(o, client_.settings(), client_.caches());
    o.set(CURLOPT_ERRORBUFFER, t.error_text);
    o.set(CURLOPT_WRITEFUNCTION, &Exchange::on_body);
    o.set(CURLOPT_WRITEDATA, this);
    o.set(CURLOPT_HEADERFUNCTION, &watch_header);
    o.set(CURLOPT_HEADERDATA, &t.watch);
    o.set(CURLOPT_NOPROGRESS, 0L);
    o.set(CURLOPT_XFERINFOFUNCTION, &Exchange::on_progress);
    o.set(CURLOPT_XFERINFODATA, this);
    if (!set_request(o, handle, hop_, t)) {
      return "не удалось собрать запрос";
    }
    if (o.status() != CURLE_OK) {
      return curl_easy_strerror(o.status());
    }
    // The engine's callback keeps this exchange alive while the hop runs.
    if (!engine_.add(handle, [self = shared_from_this()](CURLcode code) { self->finish(code); })) {
      return "не удалось начать передачу";
    }
    return {};
  }

  // The body of a final 2xx answer goes to the sink when there is one;
  // anything else (a refusal, a redirect) is collected to be read.
  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self) {
    auto& exchange = *static_cast<Exchange*>(self);
    Transfer& t = *exchange.transfer_;
    const std::size_t length = size * count;
    if (exchange.hooks_.body && t.watch.final_headers_done && t.watch.status >= 200 &&
        t.watch.status <= 299) {
      switch (exchange.hooks_.body(std::string_view(data, length))) {
        case Taken::all:
          return length;
        case Taken::full:
          return CURL_WRITEFUNC_PAUSE;
        case Taken::failed:
          return 0;  // libcurl then fails the transfer with a write error.
      }
    }
    try {
      t.response.body.append(data, length);
    } catch (...) {
      return 0;
    }
    return length;
  }

  // libcurl calls this often during every transfer, also while it waits on
  // a silent server; a non-zero answer ends the transfer at once.
  static int on_progress(void* self, curl_off_t dl_total, curl_off_t dl_now, curl_off_t ul_total,
                         curl_off_t ul_now) {
    auto& exchange = *static_cast<Exchange*>(self);
    if (exchange.client_.aborting()) {
      return 1;
    }
    if (exchange.hooks_.progress && exchange.hooks_.track != Track::none) {
      const bool up = exchange.hooks_.track == Track::upload;
      exchange.hooks_.progress(up ? ul_now : dl_now, up ? ul_total : dl_total);
    }
    return 0;
  }

  void finish(CURLcode sent) {
    // Cancelled or aborted by an earlier callback of the same pass.
    if (!hooks_.done || !handle_) {
      return;
    }
    CURL* handle = handle_.get();
    Transfer& t = *transfer_;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &t.response.status);
    if (sent != CURLE_OK) {
      std::string failure = sent == CURLE_ABORTED_BY_CALLBACK ? kAborted
                            : t.error_text[0] != '\0'         ? t.error_text
                                                              : curl_easy_strerror(sent);
      if (sent != CURLE_ABORTED_BY_CALLBACK && t.watch.final_headers_done &&
          t.watch.status == t.response.status) {
        t.response.body_failure = std::move(failure);
        return answer(std::move(t.response));
      }
      return answer(std::unexpected(
          error::Network{std::move(failure), unreachable(sent, t.response.status)}));
    }
    std::string location;
    char* redirect = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK &&
        redirect != nullptr) {
      location = redirect;
    }
    if (redirects_ == Redirects::none || location.empty() ||
        !is_followed_status(t.response.status)) {
      return answer(std::move(t.response));
    }
    if (followed_ == kMaxRedirects) {
      return answer(std::unexpected(network("слишком много перенаправлений")));
    }
    const auto from = origin_of(hop_.url);
    if (!from || from != origin_of(location)) {
      return answer(std::unexpected(
          network("сервер перенаправил запрос на другой адрес; туда запрос не отправлен")));
    }
    ++followed_;
    hop_ = redirected(hop_, t.response.status, std::move(location));
    release_handle();
    if (auto failed = start_hop(); !failed.empty()) {
      answer(std::unexpected(network(std::move(failed))));
    }
  }

  void answer(error::Result<Response> outcome) {
    release_handle();
    if (auto done = std::exchange(hooks_.done, nullptr)) {
      hooks_.progress = nullptr;
      hooks_.body = nullptr;
      done(std::move(outcome));
    }
  }

  void fail_later(std::string failure) {
    release_handle();
    engine_.loop().post([self = shared_from_this(), failure = std::move(failure)]() mutable {
      self->answer(std::unexpected(network(std::move(failure))));
    });
  }

  // Gives the handle back to the pool, reset, with its live connection; the
  // transfer's buffers go after the reset has cleared the pointers to them.
  void release_handle() {
    if (handle_) {
      curl_easy_reset(handle_.get());
      client_.pool().release(std::move(handle_));
    }
    transfer_.reset();
  }

  Client& client_;
  Engine& engine_;
  Request hop_;
  Redirects redirects_;
  Hooks hooks_;
  int followed_ = 0;
  std::unique_ptr<Transfer> transfer_;
  EasyHandle handle_;
};

void Pending::cancel() {
  if (auto exchange = std::exchange(exchange_, nullptr)) {
    exchange->cancel();
  }
}

void Pending::resume() {
  if (exchange_) {
    exchange_->resume();
  }
}

Client::Client(ClientSettings settings) : settings_(std::move(settings)) {
  ensure_curl_initialized();
}

void Client::abort_all() {
  aborting_ = true;
  std::vector<std::weak_ptr<Exchange>> live;
  {
    std::lock_guard lock(live_mutex_);
    live.swap(live_);
  }
  // An engine whose loop waits on a silent server would not look at the
  // flag for a while: each is told on its own thread.
  for (const auto& weak : live) {
    if (const auto exchange = weak.lock()) {
      exchange->engine().loop().post([weak] {
        if (const auto still = weak.lock()) {
          still->abort();
        }
      });
    }
  }
}

Pending Client::start(Engine& engine, Request request, Redirects redirects, Hooks hooks) {
  auto exchange =
      std::make_shared<Exchange>(*this, engine, std::move(request), redirects, std::move(hooks));
  {
    std::lock_guard lock(live_mutex_);
    std::erase_if(live_, [](const std::weak_ptr<Exchange>& weak) { return weak.expired(); });
    live_.push_back(exchange);
  }
  exchange->begin();
  return Pending(exchange);
}

LocalEngine& LocalEngine::of_this_thread() {
  thread_local LocalEngine local;
  return local;
}

}  // namespace velmar_core::http
