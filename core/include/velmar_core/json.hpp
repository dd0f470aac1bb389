#pragma once

#include <cstddef>
#include <expected>
#include <nlohmann/json.hpp>
#include <string_view>

#include "velmar_core/error.hpp"

namespace velmar_core::json {

using Json = nlohmann::ordered_json;

// Arrays and objects nested deeper than this are refused: writing such a
// value out again recurses once per level and would overflow the stack.
inline constexpr std::size_t kMaxDepth = 256;

enum class ParseFailure { invalid, too_deep };

// JSON text as an order-keeping value, or why it is not one.
std::expected<Json, ParseFailure> parse(std::string_view text);

// Whether arrays and objects in `text` (read as JSON) nest deeper than `limit`.
bool nests_deeper_than(std::string_view text, std::size_t limit);

// The Json error of text nested deeper than kMaxDepth.
error::ApiError too_deep();

}  // namespace velmar_core::json
