#include "http/engine.hpp"

#include <vector>

#include "http/curl_handles.hpp"

namespace velmar_core::http {

namespace {
constexpr long kKeptConnections = 32;
}  // namespace

Engine::Engine(loop::EventLoop& loop) : loop_(loop) {
  ensure_curl_initialized();
  multi_ = curl_multi_init();
  if (multi_ != nullptr) {
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &Engine::on_socket);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &Engine::on_timer);
    curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
    // By default the connection cache is sized by the transfers running, so
    // as a burst drains all but a few of its connections are closed, and the
    // next burst opens them again (a TLS handshake each). One server is
    // asked: keep as many as a burst of the page uses.
    curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, kKeptConnections);
  }
}

Engine::~Engine() {
  if (multi_ == nullptr) {
    return;
  }
  for (auto& [handle, finish] : running_) {
    curl_multi_remove_handle(multi_, handle);
  }
  running_.clear();
  curl_multi_cleanup(multi_);  // closes the sockets through on_socket
  for (const auto& [fd, id] : watches_) {
    loop_.unwatch(id);
  }
  if (timer_) {
    loop_.stop_timer(*timer_);
  }
}

bool Engine::add(CURL* handle, Finish finish) {
  if (multi_ == nullptr || curl_multi_add_handle(multi_, handle) != CURLM_OK) {
    return false;
  }
  running_.emplace(handle, std::move(finish));
  // libcurl asks for a zero timeout from add_handle, which would start the
  // transfer in the loop's next turn. Started here instead, a request on a
  // kept connection goes out now, without a turn of the loop in between.
  // Not from inside libcurl (it would refuse); the timer starts it then.
  if (!in_libcurl_) {
    int still_running = 0;
    in_libcurl_ = true;
    curl_multi_socket_action(multi_, CURL_SOCKET_TIMEOUT, 0, &still_running);
    in_libcurl_ = false;
    // A transfer that ended at once (a refused connection, a bad address)
    // is finished from the loop, so `finish` never runs inside add().
    if (static_cast<std::size_t>(still_running) < running_.size()) {
      on_timer(multi_, 0, this);
    }
  }
  return true;
}

void Engine::remove(CURL* handle) {
  if (running_.erase(handle) > 0) {
    curl_multi_remove_handle(multi_, handle);
  }
}

int Engine::on_socket(CURL*, curl_socket_t fd, int what, void* self, void*) {
  auto& engine = *static_cast<Engine*>(self);
  if (const auto found = engine.watches_.find(fd); found != engine.watches_.end()) {
    engine.loop_.unwatch(found->second);
    engine.watches_.erase(found);
  }
  if (what == CURL_POLL_REMOVE) {
    return 0;
  }
  const bool read = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
  const bool write = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
  engine.watches_[fd] =
      engine.loop_.watch(fd, read, write, [&engine, fd](bool readable, bool writable) {
        engine.act(fd, (readable ? CURL_CSELECT_IN : 0) | (writable ? CURL_CSELECT_OUT : 0));
      });
  return 0;
}

int Engine::on_timer(CURLM*, long timeout_ms, void* self) {
  auto& engine = *static_cast<Engine*>(self);
  if (engine.timer_) {
    engine.loop_.stop_timer(*engine.timer_);
    engine.timer_.reset();
  }
  if (timeout_ms >= 0) {
    engine.timer_ = engine.loop_.start_timer(std::chrono::milliseconds(timeout_ms), [&engine] {
      engine.timer_.reset();
      engine.act(CURL_SOCKET_TIMEOUT, 0);
    });
  }
  return 0;
}

void Engine::act(curl_socket_t fd, int flags) {
  int still_running = 0;
  in_libcurl_ = true;
  curl_multi_socket_action(multi_, fd, flags, &still_running);
  in_libcurl_ = false;
  // Finished transfers are collected once libcurl has returned: their
  // callbacks may start new ones, which must not re-enter the multi handle.
  collect_finished();
}

void Engine::collect_finished() {
  std::vector<std::pair<Finish, CURLcode>> done;
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
    if (message->msg != CURLMSG_DONE) {
      continue;
    }
    CURL* handle = message->easy_handle;
    const CURLcode code = message->data.result;
    curl_multi_remove_handle(multi_, handle);
    if (const auto found = running_.find(handle); found != running_.end()) {
      done.emplace_back(std::move(found->second), code);
      running_.erase(found);
    }
  }
  // Called after the multi handle is settled: a callback may start the next
  // transfer (a redirect, a repeat after a refresh) or destroy its own.
  for (auto& [finish, code] : done) {
    finish(code);
  }
}

}  // namespace velmar_core::http
