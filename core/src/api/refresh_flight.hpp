#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "velmar_core/error.hpp"

namespace velmar_core::api {

// Makes token refreshes single-flight: while one runs, every other caller
// waits for it and shares its outcome instead of spending the same refresh
// token again (servers that rotate refresh tokens revoke the whole family
// when an old one is reused).
class RefreshFlight {
 public:
  // Joins the refresh in flight, if any. Otherwise asks `still_needed` (with
  // no refresh running, so its answer cannot go stale before `refresh`
  // starts) and runs `refresh` when it says so.
  error::Result<void> run(const std::function<bool()>& still_needed,
                          const std::function<error::Result<void>()>& refresh);

 private:
  std::mutex mutex_;
  std::condition_variable finished_;
  bool running_ = false;
  std::uint64_t completed_ = 0;
  std::optional<error::Result<void>> last_;
};

}  // namespace velmar_core::api
