// A server answer as read_response and a download's refusal read it: two
// bytes of status, one of flags, then the body. Whatever comes back must be
// writable as JSON text again (the page gets it that way).
#include <cstddef>
#include <cstdint>
#include <string>

#include "api/response.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) {
    return 0;
  }
  velmar_core::http::Response answer;
  answer.status = 100 + (data[0] | (data[1] << 8)) % 500;
  if ((data[2] & 1) != 0) {
    answer.body_failure = "reset";
  }
  answer.body.assign(reinterpret_cast<const char*>(data + 3), size - 3);

  const auto result = velmar_core::api::read_response(answer);
  if (result) {
    static_cast<void>(
        result->dump(-1, ' ', false, velmar_core::api::Json::error_handler_t::replace));
    if (!velmar_core::api::is_success(answer.status)) {
      __builtin_trap();  // a refusal never becomes a value
    }
  } else if (result.error().message().empty()) {
    __builtin_trap();
  }
  if (!velmar_core::api::is_success(answer.status)) {
    const auto refusal = velmar_core::api::download_refusal(answer).message();
    if (refusal.empty()) {
      __builtin_trap();
    }
  }
  return 0;
}
