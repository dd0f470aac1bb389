#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace velmar_desktop_lib::bridge {

using Json = nlohmann::ordered_json;

// Reads the named arguments of one call. Every refusal names the command and
// the argument, e.g. "api_request: нет аргумента «path»".
class Arguments {
 public:
  Arguments(std::string_view command, const Json& args) : command_(command), args_(args) {}

  std::expected<std::string, std::string> text(std::string_view key) const;
  // Absent or null gives nullopt.
  std::optional<Json> any(std::string_view key) const;
  // Absent or null gives the fallback.
  std::expected<bool, std::string> flag(std::string_view key, bool fallback) const;
  std::expected<std::optional<std::string>, std::string> optional_text(std::string_view key) const;
  std::expected<Arguments, std::string> object(std::string_view key) const;
  // An array of objects; absent or null gives an empty array.
  std::expected<Json, std::string> list(std::string_view key) const;

  std::string missing(std::string_view key) const;
  std::string wrong_type(std::string_view key, std::string_view expected) const;

 private:
  const Json* find(std::string_view key) const;

  std::string command_;
  std::string prefix_;  // "options." for nested objects
  const Json& args_;
};

}  // namespace velmar_desktop_lib::bridge
