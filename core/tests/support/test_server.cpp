/*
 * Runs an HTTP or HTTPS server on a background thread and logs the requests it gets. The
 * constructor registers catch-all handlers, binds a port and returns once the loop is running.
 * Handlers run on pool threads and hand each request to record(), which logs it and then lets the
 * script fill in the answer. The test thread reads the same log through seen() and count(), so a
 * mutex guards it.
 */
#include "support/test_server.hpp"

#include <stdexcept>

#include "support/connections.hpp"
#include "support/test_certs.hpp"

namespace velmar_test {

TestServer::TestServer(Script script, Scheme scheme) : script_(std::move(script)), scheme_(scheme) {
  if (scheme == Scheme::https) {
    const auto& certs = test_certs();
    server_ =
        std::make_unique<httplib::SSLServer>(certs.server_cert.c_str(), certs.server_key.c_str());
  } else {
    server_ = std::make_unique<httplib::Server>();
  }
  // Every kept-alive connection holds a server thread; leave room for many.
  // (The library's interface takes ownership of a raw pointer here.)
  server_->new_task_queue = [] { return new httplib::ThreadPool(48); };
  server_->set_keep_alive_max_count(100000);
  server_->set_keep_alive_timeout(2);
  server_->set_tcp_nodelay(true);

  const auto plain = [this](const httplib::Request& request, httplib::Response& response) {
    record(request, request.body, {}, response);
  };
  const auto with_body = [this](const httplib::Request& request, httplib::Response& response,
                                const httplib::ContentReader& reader) {
    std::string body;
    std::vector<FormPart> parts;
    if (request.is_multipart_form_data()) {
      reader(
          [&](const httplib::MultipartFormData& header) {
            parts.push_back({header.name, header.filename, header.content_type, ""});
            return true;
          },
          [&](const char* data, std::size_t size) {
            // Content belongs to the part whose header came last, and a large part may arrive in
            // several pieces, hence append.
            parts.back().content.append(data, size);
            return true;
          });
    } else {
      reader([&](const char* data, std::size_t size) {
        body.append(data, size);
        return true;
      });
    }
    record(request, std::move(body), std::move(parts), response);
  };
  server_->Get(".*", plain);
  server_->Options(".*", plain);
  server_->Post(".*", with_body);
  server_->Put(".*", with_body);
  server_->Patch(".*", with_body);
  server_->Delete(".*", with_body);

  // Binding before the thread starts means the port is known, and a failure can throw while there
  // is no thread to join.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ < 0) {
    throw std::runtime_error("test server could not bind");
  }
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() before the loop has started would be lost and join() would hang.
  while (!server_->is_running()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TestServer::~TestServer() {
  server_->stop();
  // A client keeps its connections open for reuse, and the server waits out
  // each one's keep-alive before it stops: end them now instead.
  shut_down_connections_to(port_);
  // The handlers use the script, mutex and log through `this`, so the thread must end before those
  // members are destroyed.
  thread_.join();
}

std::string TestServer::base_url() const {
  return std::string(scheme_ == Scheme::https ? "https" : "http") +
         "://127.0.0.1:" + std::to_string(port_);
}

void TestServer::record(const httplib::Request& request, std::string body,
                        std::vector<FormPart> parts, httplib::Response& response) {
  Seen seen{request.method,   request.target,  std::move(body),
            std::move(parts), request.headers, request.remote_port};
  {
    // The lock ends before the script runs, so a script may call count() or seen() without
    // deadlock and finds its own request already logged. Scripts can overlap on different threads
    // and must guard state they share.
    std::lock_guard lock(mutex_);
    seen_.push_back(seen);
  }
  script_(seen, response);
}

std::vector<Seen> TestServer::seen() const {
  std::lock_guard lock(mutex_);
  // Returns a copy made under the lock, which stays valid while new requests grow the log.
  return seen_;
}

std::size_t TestServer::count() const {
  std::lock_guard lock(mutex_);
  return seen_.size();
}

std::size_t TestServer::count(const std::string& target) const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (const auto& s : seen_) {
    // Matches the whole target, query included: "/a?x=1" does not count towards "/a".
    n += s.target == target ? 1 : 0;
  }
  return n;
}

void reply_json(httplib::Response& response, int status, const std::string& json) {
  response.status = status;
  response.set_content(json, "application/json");
}

}  // namespace velmar_test
