/*
 * Parses JSON text without exceptions and refuses nesting beyond kMaxDepth. The depth is checked
 * before the parser sees the text, so hostile nesting is reported as too_deep even when the text
 * is also malformed.
 */
#include "velmar_core/json.hpp"

#include <string>

namespace velmar_core::json {

bool nests_deeper_than(std::string_view text, std::size_t limit) {
  // A linear scan, so no recursion happens before the depth is known.
  // Brackets inside strings do not count.
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      // The character after a backslash is skipped, so in "a\"[" the inner quote does not end the
      // string and the bracket is not counted.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) {
        return true;
      }
    } else if ((c == ']' || c == '}') && depth > 0) {
      // A stray closing bracket must not wrap the unsigned depth below zero; the parser rejects
      // such text later.
      --depth;
    }
  }
  return false;
}

std::expected<Json, ParseFailure> parse(std::string_view text) {
  if (nests_deeper_than(text, kMaxDepth)) {
    return std::unexpected(ParseFailure::too_deep);
  }
  Json value = Json::parse(text, nullptr, false);
  if (value.is_discarded()) {
    return std::unexpected(ParseFailure::invalid);
  }
  return value;
}

error::ApiError too_deep() {
  return error::Json{"вложенность глубже " + std::to_string(kMaxDepth) + " уровней"};
}

}  // namespace velmar_core::json
