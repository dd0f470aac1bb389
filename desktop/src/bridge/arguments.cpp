/*
 * Looks up one call's arguments by name and checks their JSON types, returning either the value or
 * a refusal text ready for the page. The readers share find, which gives nullptr for an absent
 * key, and each decides for itself whether absence or null is an error. The JSON is held by
 * reference and must outlive the reader.
 */
#include "bridge/arguments.hpp"

namespace velmar_desktop_lib::bridge {

const Json* Arguments::find(std::string_view key) const {
  if (!args_.is_object()) {
    return nullptr;
  }
  const auto it = args_.find(key);
  return it == args_.end() ? nullptr : &*it;
}

std::string Arguments::missing(std::string_view key) const {
  return command_ + ": нет аргумента «" + prefix_ + std::string(key) + "»";
}

std::string Arguments::wrong_type(std::string_view key, std::string_view expected) const {
  return command_ + ": аргумент «" + prefix_ + std::string(key) + "» должен быть " +
         std::string(expected);
}

std::expected<std::string, std::string> Arguments::text(std::string_view key) const {
  // A key holding null is present, so it is refused as the wrong type, not as missing;
  // optional_text accepts it instead.
  const Json* value = find(key);
  if (value == nullptr) {
    return std::unexpected(missing(key));
  }
  if (!value->is_string()) {
    return std::unexpected(wrong_type(key, "строкой"));
  }
  return value->get<std::string>();
}

std::optional<Json> Arguments::any(std::string_view key) const {
  const Json* value = find(key);
  // Values such as false, 0 or an empty string still count as given.
  if (value == nullptr || value->is_null()) {
    return std::nullopt;
  }
  return *value;
}

std::expected<bool, std::string> Arguments::flag(std::string_view key, bool fallback) const {
  const Json* value = find(key);
  if (value == nullptr || value->is_null()) {
    return fallback;
  }
  if (!value->is_boolean()) {
    return std::unexpected(wrong_type(key, "true или false"));
  }
  return value->get<bool>();
}

std::expected<std::optional<std::string>, std::string> Arguments::optional_text(
    std::string_view key) const {
  const Json* value = find(key);
  if (value == nullptr || value->is_null()) {
    return std::optional<std::string>();
  }
  if (!value->is_string()) {
    return std::unexpected(wrong_type(key, "строкой"));
  }
  return value->get<std::string>();
}

std::expected<Arguments, std::string> Arguments::object(std::string_view key) const {
  const Json* value = find(key);
  if (value == nullptr) {
    return std::unexpected(missing(key));
  }
  if (!value->is_object()) {
    return std::unexpected(wrong_type(key, "объектом"));
  }
  // The nested reader points into the same JSON, without a copy. Its prefix grows with each level,
  // so a wrong "filters" inside "options" is reported as "options.filters".
  Arguments nested(command_, *value);
  nested.prefix_ = prefix_ + std::string(key) + ".";
  return nested;
}

std::expected<Json, std::string> Arguments::list(std::string_view key) const {
  const Json* value = find(key);
  if (value == nullptr || value->is_null()) {
    return Json::array();
  }
  if (!value->is_array()) {
    return std::unexpected(wrong_type(key, "списком"));
  }
  // The elements are not checked here; the caller has to test each one before reading it.
  return *value;
}

}  // namespace velmar_desktop_lib::bridge
