#pragma once

#include <httplib.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmar_test {

// One part of a multipart form as the server parsed it; `filename` is the
// text between the quotes as sent (escapes included).
struct FormPart {
  std::string name;
  std::string filename;
  std::string content_type;
  std::string content;
};

// One request as the server received it.
struct Seen {
  std::string method;
  std::string target;           // path and query as sent
  std::string body;             // raw bytes (empty for a multipart form)
  std::vector<FormPart> parts;  // a multipart form's parts
  httplib::Headers headers;
  int remote_port = -1;

  bool has(const std::string& header) const { return headers.count(header) > 0; }
  std::string header(const std::string& name) const {
    const auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
};

// Answers one request; runs on the server's threads.
using Script = std::function<void(const Seen&, httplib::Response&)>;

// An in-process HTTPS (or plain HTTP) server on a free loopback port that
// answers every request with the script and records what it saw.
class TestServer {
 public:
  enum class Scheme { https, http };

  explicit TestServer(Script script, Scheme scheme = Scheme::https);
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  std::string base_url() const;
  int port() const { return port_; }
  std::vector<Seen> seen() const;
  std::size_t count() const;
  std::size_t count(const std::string& target) const;

 private:
  void record(const httplib::Request& request, std::string body, std::vector<FormPart> parts,
              httplib::Response& response);

  Script script_;
  Scheme scheme_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = -1;
  mutable std::mutex mutex_;
  std::vector<Seen> seen_;
};

// A JSON answer.
void reply_json(httplib::Response& response, int status, const std::string& json);

}  // namespace velmar_test
