/*
 * Streams one file or byte string to libcurl as a multipart form field. attach_upload_form
 * announces the length and registers two callbacks, which then work on the cursor inside the
 * caller's UploadForm: read_part advances it and seek_part repositions it.
 */
#include "http/upload_form.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace velmar_core::http {
namespace {

std::int64_t part_size(const FilePart& part) {
  if (part.file) {
    return part.file->size();
  }
  return part.bytes != nullptr ? static_cast<std::int64_t>(part.bytes->size()) : 0;
}

std::size_t read_part(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto* cursor = static_cast<PartCursor*>(user);
  const FilePart& part = *cursor->part;
  // This cannot wrap below zero: seek_part keeps the offset within the size, and a read adds no
  // more than was left. With size 10, offset 8 and a 16-byte buffer, 2 bytes are wanted; the next
  // call returns 0, which ends the part.
  const auto left = static_cast<std::size_t>(part_size(part) - cursor->offset);
  const std::size_t wanted = std::min(left, size * count);
  if (wanted == 0) {
    return 0;
  }
  if (!part.file) {
    part.bytes->copy(buffer, wanted, static_cast<std::size_t>(cursor->offset));
    cursor->offset += static_cast<std::int64_t>(wanted);
    return wanted;
  }
  for (;;) {
    // pread takes the position from the cursor and leaves the descriptor's own untouched, so
    // uploads sharing one open file do not disturb each other.
    const ssize_t n = ::pread(part.file->fd(), buffer, wanted, cursor->offset);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    // A file that shrank or broke since it was opened would send less than
    // the form announced: the transfer fails instead.
    if (n <= 0) {
      return CURL_READFUNC_ABORT;
    }
    cursor->offset += n;
    return static_cast<std::size_t>(n);
  }
}

int seek_part(void* user, curl_off_t offset, int origin) {
  auto* cursor = static_cast<PartCursor*>(user);
  // An offset equal to the size is valid: the next read then reports the end.
  if (origin != SEEK_SET || offset < 0 || offset > part_size(*cursor->part)) {
    return CURL_SEEKFUNC_FAIL;
  }
  cursor->offset = offset;
  return CURL_SEEKFUNC_OK;
}

}  // namespace

UploadFile::~UploadFile() {
  ::close(fd_);
}

bool attach_upload_form(CURL* handle, const FilePart& part, UploadForm& upload) {
  upload.form.reset(curl_mime_init(handle));
  if (!upload.form || (part.bytes == nullptr && !part.file)) {
    return false;
  }
  curl_mimepart* field = curl_mime_addpart(upload.form.get());
  // libcurl keeps the address of this cursor, so `upload` must neither move nor die before the
  // transfer ends.
  upload.cursor = {.part = &part, .offset = 0};
  if (field == nullptr || curl_mime_name(field, part.field.c_str()) != CURLE_OK ||
      curl_mime_filename(field, part.file_name.c_str()) != CURLE_OK ||
      curl_mime_type(field, part.content_type.c_str()) != CURLE_OK ||
      curl_mime_data_cb(field, part_size(part), read_part, seek_part, nullptr, &upload.cursor) !=
          CURLE_OK) {
    upload.form.reset();
    return false;
  }
  // Quotes and backslashes in the names are escaped with backslashes, as
  // multipart forms do. Line breaks are not: the caller's names hold none.
  return curl_easy_setopt(handle, CURLOPT_MIME_OPTIONS,
                          static_cast<long>(CURLMIMEOPT_FORMESCAPE)) == CURLE_OK &&
         curl_easy_setopt(handle, CURLOPT_MIMEPOST, upload.form.get()) == CURLE_OK;
}

}  // namespace velmar_core::http
