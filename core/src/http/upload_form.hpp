#pragma once

#include <curl/curl.h>

#include <string>

#include "http/curl_handles.hpp"

namespace velmar_core::http {

// One file as the single part of a multipart form.
struct FilePart {
  std::string field;
  std::string file_name;
  std::string content_type;
  const std::string* bytes = nullptr;  // borrowed for the transfer
};

// Reads the part's bytes straight from the caller's buffer, so the file is
// not copied once more into the form.
struct PartCursor {
  const std::string* bytes = nullptr;
  std::size_t offset = 0;
};

// The form of one upload and what it lends to libcurl.
struct UploadForm {
  MimeForm form;
  PartCursor cursor;
};

// Builds the form for `part` and sets it as the body of `handle`, with the
// quoting the client uses. False when the form cannot be built.
bool attach_upload_form(CURL* handle, const FilePart& part, UploadForm& upload);

}  // namespace velmar_core::http
