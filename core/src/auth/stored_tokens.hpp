#pragma once

#include <optional>
#include <string>

#include "velmar_core/auth.hpp"

namespace velmar_core::auth {

// {"access":…,"refresh":…}, compact, in this order.
Result<std::string> to_stored_form(const Tokens& tokens);

// Both members required, others ignored; anything else is no pair.
std::optional<Tokens> from_stored_form(const std::string& secret);

}  // namespace velmar_core::auth
