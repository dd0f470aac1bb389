// The server's token answer and the stored token value. A decoded token must
// fit a header line, and a pair must survive being stored and read back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "auth/stored_tokens.hpp"
#include "text/token.hpp"
#include "velmar_core/models.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  const auto answer = velmar_core::models::parse_token_response(text);
  if (answer) {
    if (!velmar_core::text::usable_token(answer->access_token) ||
        !velmar_core::text::usable_token(answer->refresh_token)) {
      __builtin_trap();
    }
  } else if (!answer.error().message().starts_with("сеть: неверный ответ сервера: ")) {
    __builtin_trap();  // a fixed sentence: the body may hold a token
  }

  if (const auto stored = velmar_core::auth::from_stored_form(text)) {
    const auto written = velmar_core::auth::to_stored_form(*stored);
    if (written) {
      const auto again = velmar_core::auth::from_stored_form(*written);
      if (!again || !(*again == *stored)) {
        __builtin_trap();
      }
    }
  }
  return 0;
}
