#pragma once

#include <string>
#include <string_view>

namespace velmar_core::text {

// Decodes bytes as UTF-8; each invalid sequence (its longest valid prefix)
// becomes one U+FFFD.
std::string utf8_lossy(std::string_view bytes);

bool is_valid_utf8(std::string_view bytes);

// True when the (valid UTF-8) text is empty or holds only Unicode white space.
bool is_blank(std::string_view text);

}  // namespace velmar_core::text
