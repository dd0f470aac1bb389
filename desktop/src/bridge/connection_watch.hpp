#pragma once

#include <atomic>
#include <functional>

#include "platform/platform.hpp"
#include "velmar_core/error.hpp"

namespace velmar_desktop_lib::bridge {

// Tells the page whether the CRM server can be reached, from what the network
// commands saw: `connection {online: false}` after every request that found
// nobody there, `connection {online: true}` after the first one since then
// that got an answer (any status). The page shows its offline bar from these.
class ConnectionWatch {
 public:
  // Runs a function on the main thread, where page events are emitted.
  using ToMain = std::function<void(std::move_only_function<void()>)>;

  ConnectionWatch(platform::PageEvents& events, ToMain to_main)
      : events_(events), to_main_(std::move(to_main)) {}

  // After every network command, on any thread; null when it succeeded.
  void observe(const velmar_core::error::ApiError* failure);

 private:
  void tell(bool online);

  platform::PageEvents& events_;
  ToMain to_main_;
  std::atomic<bool> offline_{false};
};

// True for a failure that says nothing answered (see error::Network).
bool is_unreachable(const velmar_core::error::ApiError& failure);

}  // namespace velmar_desktop_lib::bridge
