#pragma once

#include <string_view>

namespace velmar_core::text {

// A token travels in a header line, so it must be non-empty printable text: a
// line break would add header lines of its own.
inline bool usable_token(std::string_view token) {
  if (token.empty()) {
    return false;
  }
  for (const unsigned char c : token) {
    if (c < 0x20 || c == 0x7f) {
      return false;
    }
  }
  return true;
}

}  // namespace velmar_core::text
