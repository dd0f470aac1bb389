#pragma once

#include <curl/curl.h>

#include <functional>
#include <optional>
#include <unordered_map>

#include "velmar_core/event_loop.hpp"

namespace velmar_core::http {

// One libcurl multi handle driven by an event loop through its socket and
// timer callbacks (curl_multi_socket_action). Every call is made on the
// loop's thread; `finish` callbacks run there too, never inside add().
class Engine {
 public:
  using Finish = std::move_only_function<void(CURLcode)>;

  explicit Engine(loop::EventLoop& loop);
  // Drops every transfer still running without calling its `finish`.
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  loop::EventLoop& loop() const { return loop_; }

  // Starts the transfer of a fully configured easy handle. False when the
  // multi handle refuses it (nothing is called then).
  bool add(CURL* handle, Finish finish);
  // Stops a running transfer at once (its connection is closed); `finish`
  // is not called. Nothing happens for a handle not running here.
  void remove(CURL* handle);

 private:
  static int on_socket(CURL* easy, curl_socket_t fd, int what, void* self, void* socket_data);
  static int on_timer(CURLM* multi, long timeout_ms, void* self);
  void act(curl_socket_t fd, int flags);
  void collect_finished();

  loop::EventLoop& loop_;
  CURLM* multi_;
  std::unordered_map<CURL*, Finish> running_;
  std::unordered_map<curl_socket_t, loop::EventLoop::WatchId> watches_;
  std::optional<loop::EventLoop::TimerId> timer_;
  // True while libcurl runs (and calls back into us).
  bool in_libcurl_ = false;
};

}  // namespace velmar_core::http
