#pragma once

#include <expected>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace velmar_core::error {

struct Network {
  std::string description;
  // The server could not be reached at all: no name, no connection, or no
  // answer in time. False when it answered, even brokenly.
  bool unreachable = false;
};
struct Json {
  std::string description;
};
struct Unauthorized {};
struct Message {
  std::string text;
};
struct Keychain {
  std::string description;
  // The store did not take the call up: an earlier call still holds it.
  // Worth trying again.
  bool busy = false;
};

// The one error of the core library. message() is the sentence the user reads.
class ApiError {
 public:
  using Kind = std::variant<Network, Json, Unauthorized, Message, Keychain>;

  ApiError(Kind kind) : kind_(std::move(kind)) {}  // NOLINT: implicit from a variant is intended
  // Also implicit from one variant, e.g. `return std::unexpected(ApiError(Unauthorized{}))`
  // can be written `return std::unexpected<ApiError>(Unauthorized{})`.
  template <class Variant>
  requires(!std::is_same_v<std::decay_t<Variant>, Kind> &&
           !std::is_same_v<std::decay_t<Variant>, ApiError> &&
           std::is_constructible_v<Kind, Variant>)
      ApiError(Variant&& variant)  // NOLINT: implicit from a variant is intended
      : kind_(std::forward<Variant>(variant)) {}

  const Kind& kind() const { return kind_; }
  template <class Variant>
  bool is() const {
    return std::holds_alternative<Variant>(kind_);
  }
  std::string message() const;
  // A Network error in which the server could not be reached at all.
  bool unreachable() const {
    const auto* network = std::get_if<Network>(&kind_);
    return network != nullptr && network->unreachable;
  }

 private:
  Kind kind_;
};

template <class T>
using Result = std::expected<T, ApiError>;

}  // namespace velmar_core::error
