#pragma once

#include <atomic>

#include "platform/platform.hpp"
#include "velmar_core/error.hpp"

namespace velmar_desktop_lib::bridge {

// Tells the page whether the CRM server can be reached, from what the network
// commands saw: `connection {online: false}` after every request that found
// nobody there, `connection {online: true}` after the first one since then
// that got an answer (any status). The page shows its offline bar from these.
class ConnectionWatch {
 public:
  explicit ConnectionWatch(platform::PageEvents& events) : events_(events) {}

  // After every network command, on any thread; null when it succeeded.
  void observe(const velmar_core::error::ApiError* failure);

 private:
  void tell(bool online);

  platform::PageEvents& events_;
  std::atomic<bool> offline_{false};
};

}  // namespace velmar_desktop_lib::bridge
