// The file name of an upload's part. It must never hold a line break (which
// would end the part's header line), must be UTF-8, and once escaped inside
// the quotes as the form does (backslash before \ and ") must read back whole.
#include <cstddef>
#include <cstdint>
#include <string>

#include "api/upload_name.hpp"
#include "text/utf8.hpp"

namespace {

std::string quoted(const std::string& name) {
  std::string out = "\"";
  for (const char c : name) {
    if (c == '\\' || c == '"') {
      out += '\\';
    }
    out += c;
  }
  return out + "\"";
}

// Reads a quoted string back; empty when it does not end where it should.
std::string unquoted(const std::string& text) {
  std::string out;
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      out += text[++i];
    } else if (text[i] == '"') {
      return i + 1 == text.size() ? out : std::string("\x01");
    } else {
      out += text[i];
    }
  }
  return "\x01";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string name = velmar_core::api::upload_file_name(input);
  if (name.empty() || name.find_first_of("\r\n") != std::string::npos ||
      !velmar_core::text::is_valid_utf8(name) || unquoted(quoted(name)) != name) {
    __builtin_trap();
  }
  return 0;
}
