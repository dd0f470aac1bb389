#include "api/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>
#include <utility>

#include "velmar_core/files.hpp"

namespace velmar_core::api {
namespace {

std::string os_text(int code) {
  return std::system_category().message(code);
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  // Closes now so that a failing close is seen; returns errno or 0.
  int close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// The mode a new file gets from open(…, 0666): the process's umask applied.
// The umask is read from /proc, since umask() would change it for every
// thread while it is read.
mode_t default_file_mode() {
  mode_t mask = 022;
  if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
      unsigned value = 0;
      if (std::sscanf(line, "Umask: %o", &value) == 1) {
        mask = static_cast<mode_t>(value & 0777);
        break;
      }
    }
    std::fclose(status);
  }
  return 0666 & ~mask;
}

// Makes a rename in `folder` durable. The file is in place either way, so a
// failure here is not reported as a failed save.
void sync_folder(const std::filesystem::path& folder) {
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) {
    ::fsync(dir.get());
  }
}

std::string random_suffix() {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(generator()));
  return text;
}

}  // namespace

std::expected<std::shared_ptr<const http::UploadFile>, std::string> open_upload_file(
    const std::filesystem::path& path) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (file.get() < 0) {
    return std::unexpected(os_text(errno));
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) {
    return std::unexpected(os_text(errno));
  }
  if (S_ISDIR(info.st_mode)) {
    return std::unexpected(os_text(EISDIR));
  }
  // A FIFO, socket or device has no end (or none to wait for) and would
  // never finish: only regular files are read.
  if (!S_ISREG(info.st_mode)) {
    return std::unexpected(std::string(kNotARegularFile));
  }
  // A directory opens too, but fails on the first read: checked above.
  char probe = 0;
  if (::pread(file.get(), &probe, info.st_size > 0 ? 1 : 0, 0) < 0) {
    return std::unexpected(os_text(errno));
  }
  try {
    return std::make_shared<const http::UploadFile>(file.release(),
                                                    static_cast<std::int64_t>(info.st_size));
  } catch (const std::bad_alloc&) {
    return std::unexpected(os_text(ENOMEM));
  }
}

std::expected<AtomicFile, std::string> AtomicFile::create(const std::filesystem::path& target) {
  const std::filesystem::path folder =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  // Keep the name well under NAME_MAX whatever the target is called.
  const std::string stem = target.filename().string().substr(0, 100);

  int fd = -1;
  std::filesystem::path temporary;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temporary = folder / ("." + stem + "." + random_suffix() + ".part");
    // Readable by the owner only until its final mode is set below.
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) {
      return std::unexpected(os_text(errno));
    }
  }
  if (fd < 0) {
    return std::unexpected(os_text(EEXIST));
  }
  AtomicFile file(fd, std::move(temporary), target);

  // The final mode is set before any byte is written: a replaced file keeps
  // its permissions, a new one gets the usual mode.
  struct stat existing {};
  const mode_t mode = ::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)
                          ? existing.st_mode & 07777
                          : default_file_mode();
  if (::fchmod(file.fd_, mode) != 0) {
    return std::unexpected(os_text(errno));
  }
  return file;
}

AtomicFile::AtomicFile(int fd, std::filesystem::path temporary, std::filesystem::path target)
    : fd_(fd), temporary_(std::move(temporary)), target_(std::move(target)) {}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      temporary_(std::exchange(other.temporary_, {})),
      target_(std::move(other.target_)) {}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
  }
}

std::expected<void, std::string> AtomicFile::write(std::string_view bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      return std::unexpected(os_text(errno));
    }
    written += static_cast<std::size_t>(n);
  }
  return {};
}

std::expected<void, std::string> AtomicFile::commit() {
  if (::fsync(fd_) != 0) {
    return std::unexpected(os_text(errno));
  }
  FileDescriptor file(std::exchange(fd_, -1));
  if (const int failed = file.close(); failed != 0) {
    return std::unexpected(os_text(failed));
  }
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    return std::unexpected(os_text(errno));
  }
  temporary_.clear();
  sync_folder(target_.has_parent_path() ? target_.parent_path() : std::filesystem::path("."));
  return {};
}

std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target,
                                                       std::string_view bytes) {
  auto file = AtomicFile::create(target);
  if (!file) {
    return std::unexpected(file.error());
  }
  if (auto written = file->write(bytes); !written) {
    return written;
  }
  return file->commit();
}

}  // namespace velmar_core::api

namespace velmar_core::files {

std::expected<void, std::string> write_atomically(const std::filesystem::path& target,
                                                  std::string_view bytes) {
  std::error_code error;
  if (target.has_parent_path()) {
    std::filesystem::create_directories(target.parent_path(), error);
    if (error) {
      return std::unexpected(error.message());
    }
  }
  return api::write_file_atomically(target, bytes);
}

}  // namespace velmar_core::files
