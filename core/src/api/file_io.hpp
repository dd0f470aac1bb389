#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace velmar_core::api {

// The whole file, or the OS's description of why it cannot be read.
std::expected<std::string, std::string> read_whole_file(const std::filesystem::path& path);

// Writes a temporary file beside `target` and renames it over `target`, so a
// failed write leaves no truncated file and never harms the file that was
// there. Errors are the OS's description.
std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target,
                                                       std::string_view bytes);

}  // namespace velmar_core::api
