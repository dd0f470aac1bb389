/*
 * Picks a media type from a file name's extension, ignoring ASCII case, with a generic binary type
 * for whatever the table lacks.
 */
#include <array>
#include <utility>

#include "velmar_core/api.hpp"

namespace velmar_core::api {

std::string mime_from_name(std::string_view name) {
  const auto dot = name.rfind('.');
  // A name without a dot is looked up whole, so "png" gives image/png, while "scan.old.PDF" is
  // matched on "pdf" alone.
  std::string extension(dot == std::string_view::npos ? name : name.substr(dot + 1));
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kTypes{{
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"png", "image/png"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"heic", "image/heic"},
      {"pdf", "application/pdf"},
  }};
  for (const auto& [known, type] : kTypes) {
    if (extension == known) {
      return std::string(type);
    }
  }
  return "application/octet-stream";
}

}  // namespace velmar_core::api
