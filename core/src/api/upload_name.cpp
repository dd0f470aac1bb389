#include "api/upload_name.hpp"

#include "text/utf8.hpp"

namespace velmar_core::api {

std::string upload_file_name(std::string_view file_name) {
  if (file_name.empty() || !text::is_valid_utf8(file_name)) {
    return "upload";
  }
  std::string name;
  name.reserve(file_name.size());
  for (const char c : file_name) {
    if (c == '\r') {
      name += "%0D";
    } else if (c == '\n') {
      name += "%0A";
    } else {
      name += c;
    }
  }
  return name;
}

}  // namespace velmar_core::api
