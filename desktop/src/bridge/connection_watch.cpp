#include "bridge/connection_watch.hpp"

#include <nlohmann/json.hpp>

namespace velmar_desktop_lib::bridge {

void ConnectionWatch::observe(const velmar_core::error::ApiError* failure) {
  if (failure != nullptr && failure->unreachable()) {
    // Every time, not only on the change: a page loaded afresh meanwhile
    // (a crashed web process) learns it with its first failure.
    offline_ = true;
    tell(false);
  } else if (offline_.exchange(false)) {
    tell(true);
  }
}

void ConnectionWatch::tell(bool online) {
  events_.emit("connection", nlohmann::ordered_json{{"online", online}});
}

}  // namespace velmar_desktop_lib::bridge
