#include "api/client_state.hpp"
#include "api/file_io.hpp"
#include "api/response.hpp"
#include "api/upload_name.hpp"

namespace velmar_core::api {

Result<Json> ApiClient::upload(std::string_view path, const std::filesystem::path& file_path,
                               std::string_view field) {
  auto url = impl_->url_for(path);
  if (!url) {
    return std::unexpected(url.error());
  }
  if (!is_usable_field_name(field)) {
    return std::unexpected(message(
        "неверное имя поля формы: нужен текст без переводов строки и управляющих символов"));
  }
  // Read before the token is looked at: a missing file is reported even when
  // signed out, and nothing is sent.
  const auto bytes = read_whole_file(file_path);
  if (!bytes) {
    return std::unexpected(message("файл: " + bytes.error()));
  }
  const std::string name = upload_file_name(file_path.filename().string());
  const http::FilePart part{.field = std::string(field),
                            .file_name = name,
                            .content_type = mime_from_name(name),
                            .bytes = &*bytes};
  auto answer = impl_->send_authorized({.method = "POST",
                                        .url = std::move(*url),
                                        .bearer = std::nullopt,
                                        .json_body = nullptr,
                                        .file_part = &part});
  if (!answer) {
    return std::unexpected(answer.error());
  }
  return read_response(*answer);
}

Result<void> ApiClient::download(std::string_view path, const std::filesystem::path& save_path) {
  auto url = impl_->url_for(path);
  if (!url) {
    return std::unexpected(url.error());
  }
  auto answer = impl_->send_authorized({.method = "GET",
                                        .url = std::move(*url),
                                        .bearer = std::nullopt,
                                        .json_body = nullptr,
                                        .file_part = nullptr});
  if (!answer) {
    return std::unexpected(answer.error());
  }
  if (!is_success(answer->status)) {
    return std::unexpected(download_refusal(*answer));
  }
  const auto body = whole_body(*answer);
  if (!body) {
    return std::unexpected(body.error());
  }
  if (auto written = write_file_atomically(save_path, **body); !written) {
    return std::unexpected(message("сохранение файла: " + written.error()));
  }
  return {};
}

}  // namespace velmar_core::api
