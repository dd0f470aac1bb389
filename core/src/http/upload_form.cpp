#include "http/upload_form.hpp"

#include <algorithm>
#include <cstdio>

namespace velmar_core::http {
namespace {

std::size_t read_part(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto* cursor = static_cast<PartCursor*>(user);
  const std::size_t left = cursor->bytes->size() - cursor->offset;
  const std::size_t n = std::min(left, size * count);
  cursor->bytes->copy(buffer, n, cursor->offset);
  cursor->offset += n;
  return n;
}

int seek_part(void* user, curl_off_t offset, int origin) {
  auto* cursor = static_cast<PartCursor*>(user);
  if (origin != SEEK_SET || offset < 0 ||
      static_cast<std::size_t>(offset) > cursor->bytes->size()) {
    return CURL_SEEKFUNC_FAIL;
  }
  cursor->offset = static_cast<std::size_t>(offset);
  return CURL_SEEKFUNC_OK;
}

}  // namespace

bool attach_upload_form(CURL* handle, const FilePart& part, UploadForm& upload) {
  upload.form.reset(curl_mime_init(handle));
  if (!upload.form || part.bytes == nullptr) {
    return false;
  }
  curl_mimepart* field = curl_mime_addpart(upload.form.get());
  upload.cursor = {.bytes = part.bytes, .offset = 0};
  if (field == nullptr || curl_mime_name(field, part.field.c_str()) != CURLE_OK ||
      curl_mime_filename(field, part.file_name.c_str()) != CURLE_OK ||
      curl_mime_type(field, part.content_type.c_str()) != CURLE_OK ||
      curl_mime_data_cb(field, static_cast<curl_off_t>(part.bytes->size()), read_part, seek_part,
                        nullptr, &upload.cursor) != CURLE_OK) {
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
