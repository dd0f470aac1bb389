/*
 * Finds the entry that serves a request, names its content type and unpacks its bytes. find_asset
 * turns a request path into an entry, whose own path and data then suit the other two functions.
 * Nothing is kept between calls, and a returned entry points into the table's storage, so that
 * storage must outlive it.
 */
#include "assets/asset_table.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace velmar_desktop_lib::assets {
namespace {

const EmbeddedAsset* exact(AssetTable table, std::string_view key) {
  const auto it = std::ranges::find(table, key, &EmbeddedAsset::path);
  return it == table.end() ? nullptr : &*it;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

}  // namespace

const EmbeddedAsset* find_asset(AssetTable table, std::string_view request_path) {
  if (request_path.empty()) {
    return exact(table, "/index.html");
  }
  const std::string path(request_path);
  for (const std::string& key : {path, path + ".html", path + "/index.html"}) {
    if (const EmbeddedAsset* asset = exact(table, key)) {
      return asset;
    }
  }
  // A path that matches no key ends here: "/deals/42" is tried as itself, as "/deals/42.html" and
  // as "/deals/42/index.html" first. A missing script is answered with this HTML entry too.
  return exact(table, "/index.html");
}

std::string_view content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 18> kTypes{{
      {"html", "text/html; charset=utf-8"},
      {"htm", "text/html; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"json", "application/json"},
      {"map", "application/json"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"ico", "image/x-icon"},
      {"ttf", "font/ttf"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"wasm", "application/wasm"},
  }};
  const std::size_t slash = path.rfind('/');
  // Cutting at the last slash keeps a dot in a folder name from counting: "/v1.2/readme" leaves
  // "readme", without an extension, while "/app.min.JS" leaves "JS", looked up as "js".
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) {
    return "application/octet-stream";
  }
  const std::string extension = lower(name.substr(dot + 1));
  for (const auto& [known, type] : kTypes) {
    if (known == extension) {
      return type;
    }
  }
  return "application/octet-stream";
}

std::optional<std::string> decompress(const EmbeddedAsset& asset) {
  std::string out(asset.size, '\0');
  // Goes in as the room in the buffer and comes back as the bytes written. The decoder can succeed
  // with fewer bytes than the entry states, hence the second check below.
  std::size_t decoded_size = out.size();
  const BrotliDecoderResult result =
      BrotliDecoderDecompress(asset.compressed.size(), asset.compressed.data(), &decoded_size,
                              reinterpret_cast<uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != asset.size) {
    return std::nullopt;
  }
  return out;
}

}  // namespace velmar_desktop_lib::assets
