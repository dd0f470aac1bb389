/*
 * Sorts each dropped URI into an image path or a refusal with a reason. The URI first becomes a
 * local path, which settles scheme and host before decoding the escapes, and only then is the disk
 * asked about it. A refused entry is named from the URI itself, since one that is not local has no
 * path to take a name from.
 */
#include "bridge/dropped_files.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string_view>

namespace velmar_desktop_lib::bridge {
namespace {

namespace fs = std::filesystem;

// The open dialog's image filter, so a drop takes what the dialog offers.
constexpr std::array<std::string_view, 6> kImageExtensions{"jpg",  "jpeg", "png",
                                                           "webp", "gif",  "heic"};

// "photo.JPG" yields ".JPG", then "jpg", and matches. A name without an extension, or ending in a
// bare dot, is turned down by the length check.
bool has_image_extension(const fs::path& path) {
  std::string extension = path.extension().string();
  if (extension.size() < 2) {
    return false;
  }
  extension.erase(0, 1);
  std::ranges::transform(extension, extension.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::ranges::find(kImageExtensions, extension) != kImageExtensions.end();
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// "%XX" escapes decoded; nullopt for a broken escape or an escaped NUL.
std::optional<std::string> unescaped(std::string_view text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      plain += text[i];
      continue;
    }
    // Both digits must lie inside the text, so a cut-off "%4" at the end counts as broken instead
    // of being read past.
    const int high = i + 2 < text.size() ? hex_value(text[i + 1]) : -1;
    const int low = i + 2 < text.size() ? hex_value(text[i + 2]) : -1;
    if (high < 0 || low < 0 || (high == 0 && low == 0)) {
      return std::nullopt;
    }
    plain += static_cast<char>(high * 16 + low);
    // Skips the two digits; the loop's own step passes the "%". So "%20" adds one character, 2 *
    // 16 + 0 = 32, a space.
    i += 2;
  }
  return plain;
}

// The local path of a "file://" URI on this machine (no host, or "localhost").
std::optional<fs::path> local_path(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (uri.size() < kScheme.size() ||
      !std::equal(kScheme.begin(), kScheme.end(), uri.begin(), [](char a, char b) {
        return a == std::tolower(static_cast<unsigned char>(b));
      })) {
    return std::nullopt;
  }
  uri.remove_prefix(kScheme.size());
  if (uri.starts_with("localhost/")) {
    uri.remove_prefix(std::string_view("localhost").size());
  }
  // Tested before decoding, so a file name that contains "#" still passes when it is written as
  // "%23".
  if (!uri.starts_with('/') || uri.find_first_of("?#") != std::string_view::npos) {
    return std::nullopt;
  }
  auto plain = unescaped(uri);
  if (!plain) {
    return std::nullopt;
  }
  return fs::path(*plain);
}

// The last part of a URI, for the sentence about a refused entry.
std::string name_in(std::string_view uri) {
  while (!uri.empty() && uri.back() == '/') {
    uri.remove_suffix(1);
  }
  const std::size_t slash = uri.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? uri : uri.substr(slash + 1);
  return unescaped(last).value_or(std::string(last));
}

}  // namespace

DroppedFiles sort_dropped(const std::vector<std::string>& uris) {
  DroppedFiles sorted;
  for (const std::string& uri : uris) {
    const auto local = local_path(uri);
    if (!local) {
      sorted.refused.push_back({name_in(uri), "not-local"});
      continue;
    }
    const fs::path path = local->lexically_normal();
    // With an error code a missing or unreadable path does not throw; its status is neither folder
    // nor regular file, so it ends as "not-image".
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (fs::is_directory(status)) {
      sorted.refused.push_back({name_in(uri), "folder"});
    } else if (!fs::is_regular_file(status) || !has_image_extension(path)) {
      sorted.refused.push_back({name_in(uri), "not-image"});
    } else {
      sorted.images.push_back(path.string());
    }
  }
  return sorted;
}

}  // namespace velmar_desktop_lib::bridge
