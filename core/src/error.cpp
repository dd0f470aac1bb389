/*
 * Turns an ApiError into text by visiting the kind it holds.
 */
#include "velmar_core/error.hpp"

namespace velmar_core::error {
namespace {

struct Sentence {
  std::string operator()(const Network& e) const { return "сеть: " + e.description; }
  std::string operator()(const Json& e) const { return "разбор JSON: " + e.description; }
  std::string operator()(const Unauthorized&) const { return "не авторизован"; }
  std::string operator()(const Message& e) const { return e.text; }
  std::string operator()(const Keychain& e) const { return "keychain: " + e.description; }
};

}  // namespace

std::string ApiError::message() const {
  // std::visit needs an overload for each alternative of kind_, so a kind without one in Sentence
  // does not compile.
  return std::visit(Sentence{}, kind_);
}

}  // namespace velmar_core::error
