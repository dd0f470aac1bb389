// An upload's form field name and file name, rendered into a form by libcurl
// itself exactly as the client sends it, then read back as a server would.
// The input is the field name, a NUL, and the local file name up to the next
// NUL (without a NUL: the field "file" and the whole input as the file name). The part must
// stay one part with its two header lines, whatever the names hold: a name
// the client sends must read back whole, and a field name it cannot send
// safely must be refused before anything is rendered.
#include <curl/curl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "api/upload_name.hpp"
#include "http/upload_form.hpp"
#include "text/utf8.hpp"

namespace {

constexpr std::string_view kContent = "bytes\r\n--not-a-boundary\r\n";

[[noreturn]] void fail() {
  __builtin_trap();
}

// Reads one request from `fd`: its header block and as many body bytes as
// its Content-Length says, then answers it.
std::string serve_one(int fd) {
  std::string seen;
  std::size_t wanted = std::string::npos;
  char buffer[16384];
  while (wanted == std::string::npos || seen.size() < wanted) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) {
      break;
    }
    seen.append(buffer, static_cast<std::size_t>(n));
    const auto end = seen.find("\r\n\r\n");
    if (wanted == std::string::npos && end != std::string::npos) {
      const auto length = seen.find("\r\nContent-Length: ");
      if (length == std::string::npos || length > end) {
        break;
      }
      wanted = end + 4 + std::stoul(seen.substr(length + 18));
    }
  }
  const std::string_view answer = "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n";
  static_cast<void>(::write(fd, answer.data(), answer.size()));
  return seen;
}

curl_socket_t give_socket(void* fd, curlsocktype, curl_sockaddr*) {
  return *static_cast<int*>(fd);
}

int already_connected(void*, curl_socket_t, curlsocktype) {
  return CURL_SOCKOPT_ALREADY_CONNECTED;
}

std::size_t ignore_body(char*, std::size_t size, std::size_t count, void*) {
  return size * count;
}

// The request libcurl sends for the form of `part`.
std::string render(const velmar_core::http::FilePart& part) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    fail();
  }
  std::string seen;
  std::thread server([&] { seen = serve_one(ends[1]); });
  CURL* handle = curl_easy_init();
  velmar_core::http::UploadForm form;
  curl_slist* headers = curl_slist_append(nullptr, "Expect:");
  if (handle == nullptr || !velmar_core::http::attach_upload_form(handle, part, form)) {
    fail();
  }
  curl_easy_setopt(handle, CURLOPT_URL, "http://127.0.0.1/upload");
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(handle, CURLOPT_OPENSOCKETFUNCTION, give_socket);
  curl_easy_setopt(handle, CURLOPT_OPENSOCKETDATA, &ends[0]);
  curl_easy_setopt(handle, CURLOPT_SOCKOPTFUNCTION, already_connected);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, ignore_body);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  const CURLcode sent = curl_easy_perform(handle);  // closes ends[0]
  server.join();
  ::close(ends[1]);
  form.form.reset();
  curl_easy_cleanup(handle);
  curl_slist_free_all(headers);
  if (sent != CURLE_OK) {
    fail();
  }
  return seen;
}

// Reads `"…"` at the start of `text` (backslash escapes the next byte) and
// moves past it.
std::optional<std::string> take_quoted(std::string_view& text) {
  if (text.empty() || text.front() != '"') {
    return std::nullopt;
  }
  std::string out;
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      out += text[++i];
    } else if (text[i] == '"') {
      text.remove_prefix(i + 1);
      return out;
    } else {
      out += text[i];
    }
  }
  return std::nullopt;
}

bool take(std::string_view& text, std::string_view expected) {
  if (!text.starts_with(expected)) {
    return false;
  }
  text.remove_prefix(expected.size());
  return true;
}

// Checks that `request` carries exactly one part named `field` for a file
// named `file_name` of `type` with kContent, as a server reads the form.
void check_form(const std::string& request, const std::string& field, const std::string& file_name,
                const std::string& type) {
  const auto head_end = request.find("\r\n\r\n");
  const auto marker = request.find("boundary=");
  if (head_end == std::string::npos || marker == std::string::npos || marker > head_end) {
    fail();
  }
  const std::string boundary =
      request.substr(marker + 9, request.find("\r\n", marker) - (marker + 9));
  std::string_view body = std::string_view(request).substr(head_end + 4);
  std::optional<std::string> name;
  std::optional<std::string> filename;
  if (!take(body, "--" + boundary + "\r\n") ||
      !take(body, "Content-Disposition: form-data; name=") || !(name = take_quoted(body)) ||
      !take(body, "; filename=") || !(filename = take_quoted(body)) ||
      !take(body, "\r\nContent-Type: " + type + "\r\n\r\n") || !take(body, kContent) ||
      body != "\r\n--" + boundary + "--\r\n") {
    fail();
  }
  if (*name != field || *filename != file_name) {
    fail();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto nul = input.find('\0');
  const std::string field(nul == std::string_view::npos ? "file" : input.substr(0, nul));
  // A name from the file system holds no NUL: it ends at the next one.
  std::string_view local_name = nul == std::string_view::npos ? input : input.substr(nul + 1);
  local_name = local_name.substr(0, local_name.find('\0'));

  const std::string name = velmar_core::api::upload_file_name(local_name);
  if (name.empty() || name.find_first_of("\r\n") != std::string::npos ||
      !velmar_core::text::is_valid_utf8(name)) {
    fail();
  }
  if (!velmar_core::api::is_usable_field_name(field)) {
    return 0;  // refused before anything is sent
  }
  static const std::string content(kContent);
  const std::string type = "image/png";
  const velmar_core::http::FilePart part{
      .field = field, .file_name = name, .content_type = type, .bytes = &content};
  check_form(render(part), field, name, type);
  return 0;
}
