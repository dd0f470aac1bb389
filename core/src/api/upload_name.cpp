/*
 * Makes file names fit for an upload part's header and checks form field names, testing for valid
 * UTF-8 before looking at single bytes.
 */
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

bool is_usable_field_name(std::string_view field) {
  if (field.empty() || !text::is_valid_utf8(field)) {
    return false;
  }
  for (const char c : field) {
    // Where char is signed, the bytes of non-ASCII letters are negative and would pass for control
    // characters below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      return false;
    }
  }
  return true;
}

}  // namespace velmar_core::api
