#include "bridge/connection_watch.hpp"

#include <nlohmann/json.hpp>

namespace velmar_desktop_lib::bridge {

bool is_unreachable(const velmar_core::error::ApiError& failure) {
  const auto* network = std::get_if<velmar_core::error::Network>(&failure.kind());
  return network != nullptr && network->unreachable;
}

void ConnectionWatch::observe(const velmar_core::error::ApiError* failure) {
  if (failure != nullptr && is_unreachable(*failure)) {
    // Every time, not only on the change: a page loaded afresh meanwhile
    // (a crashed web process) learns it with its first failure.
    offline_ = true;
    tell(false);
  } else if (offline_.exchange(false)) {
    tell(true);
  }
}

void ConnectionWatch::tell(bool online) {
  to_main_([&events = events_, online] {
    events.emit("connection", nlohmann::ordered_json{{"online", online}});
  });
}

}  // namespace velmar_desktop_lib::bridge
