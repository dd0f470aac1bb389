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

// A file written under a temporary name beside `target` and renamed over
// it once whole, so a failed or abandoned write leaves no truncated file and
// never harms the file that was there. The temporary file is readable by the
// owner only until it has its final mode, which is set before anything is
// written. Dropped before commit(), it is removed. Errors are the OS's
// description.
class AtomicFile {
 public:
  static std::expected<AtomicFile, std::string> create(const std::filesystem::path& target);
  AtomicFile(AtomicFile&& other) noexcept;
  AtomicFile& operator=(AtomicFile&& other) = delete;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile();

  std::expected<void, std::string> write(std::string_view bytes);
  // Syncs, closes and renames the file over the target.
  std::expected<void, std::string> commit();

 private:
  AtomicFile(int fd, std::filesystem::path temporary, std::filesystem::path target);

  int fd_;
  std::filesystem::path temporary_;  // empty once renamed or moved from
  std::filesystem::path target_;
};

// The whole of `bytes` through an AtomicFile.
std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target,
                                                       std::string_view bytes);

}  // namespace velmar_core::api
