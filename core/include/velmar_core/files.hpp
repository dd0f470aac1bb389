#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

// Small files the program keeps for itself (window state, what was notified).
namespace velmar_core::files {

// Makes the target's folder when missing, then writes a temporary file beside
// the target and renames it over it: a failed write never leaves a truncated
// file or harms the one that was there. Errors are the OS's description.
std::expected<void, std::string> write_atomically(const std::filesystem::path& target,
                                                  std::string_view bytes);

}  // namespace velmar_core::files
