#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <memory>
#include <string>

#include "http/curl_handles.hpp"

namespace velmar_core::http {

// An open regular file sent as an upload's body, read in chunks as libcurl
// asks for them, so the file is never held in memory whole.
class UploadFile {
 public:
  UploadFile(int fd, std::int64_t size) : fd_(fd), size_(size) {}
  ~UploadFile();
  UploadFile(const UploadFile&) = delete;
  UploadFile& operator=(const UploadFile&) = delete;
  int fd() const { return fd_; }
  std::int64_t size() const { return size_; }

 private:
  int fd_;
  std::int64_t size_;  // as opened: the form announces this length
};

// One file as the single part of a multipart form. The bytes come from
// `file`, or else from `bytes` (borrowed for the transfer).
struct FilePart {
  std::string field;
  std::string file_name;
  std::string content_type;
  const std::string* bytes = nullptr;
  std::shared_ptr<const UploadFile> file;
};

// Where the next chunk of the part is read from.
struct PartCursor {
  const FilePart* part = nullptr;
  std::int64_t offset = 0;
};

// The form of one upload and what it lends to libcurl.
struct UploadForm {
  MimeForm form;
  PartCursor cursor;
};

// Builds the form for `part` and sets it as the body of `handle`, with the
// quoting the client uses. False when the form cannot be built. `part` must
// outlive the transfer.
bool attach_upload_form(CURL* handle, const FilePart& part, UploadForm& upload);

}  // namespace velmar_core::http
