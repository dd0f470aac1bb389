#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "http/upload_form.hpp"

namespace velmar_core::api {

inline constexpr const char* kNotARegularFile = "это не обычный файл";

// The regular file opened for an upload, or the OS's description of why it
// cannot be read.
std::expected<std::shared_ptr<const http::UploadFile>, std::string> open_upload_file(
    const std::filesystem::path& path);

// Writes a temporary file beside `target` and renames it over `target`, so a
// failed write leaves no truncated file and never harms the file that was
// there. The temporary file is readable by the owner only until it has its
// final mode, which is set before anything is written. Errors are the OS's
// description.
std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target,
                                                       std::string_view bytes);

}  // namespace velmar_core::api
