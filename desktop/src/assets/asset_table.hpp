#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velmar_desktop_lib::assets {

// One file of the page, Brotli-compressed at build time.
struct EmbeddedAsset {
  std::string_view path;  // key beginning with "/"
  std::span<const unsigned char> compressed;
  std::size_t size;  // bytes after decompression
};

using AssetTable = std::span<const EmbeddedAsset>;

// The page compiled into this program (generated at build time).
AssetTable embedded_assets();

// The entry serving a request path: the path itself, then path + ".html",
// path + "/index.html", then "/index.html". An empty path means "/index.html".
// nullptr when even "/index.html" is missing.
const EmbeddedAsset* find_asset(AssetTable table, std::string_view request_path);

// Content type by file extension (module scripts need a JavaScript type).
std::string_view content_type_for(std::string_view path);

// The original bytes; nullopt when the compressed data is damaged.
std::optional<std::string> decompress(const EmbeddedAsset& asset);

}  // namespace velmar_desktop_lib::assets
