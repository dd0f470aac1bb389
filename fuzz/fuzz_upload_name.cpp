// An upload's form field name and file name, rendered into a form by libcurl
// itself exactly as the client sends it, then read back as a server would.
// The input is the field name, a NUL, and the local file name up to the next
// NUL (without a NUL: the field "file" and the whole input as the file name). The part must
// stay one part with its two header lines, whatever the names hold: a name
// the client sends must read back whole, and a field name it cannot send
// safely must be refused before anything is rendered.
#include <curl/curl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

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

// A listening socket in the abstract namespace (no file), for the process.
class Listener {
 public:
  Listener() : name_("velmar-fuzz-upload-" + std::to_string(::getpid())) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    name_.copy(address.sun_path + 1, sizeof address.sun_path - 2);
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name_.size());
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(fd_, 1) != 0) {
      fail();
    }
  }
  int fd() const { return fd_; }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  int fd_ = -1;
};

std::size_t ignore_body(char*, std::size_t size, std::size_t count, void*) {
  return size * count;
}

// The request libcurl sends for the form of `part`.
std::string render(const velmar_core::http::FilePart& part) {
  static const Listener listener;
  std::string seen;
  std::thread server([&] {
    const int connection = ::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) {
      fail();
    }
    seen = serve_one(connection);
    ::close(connection);
  });
  CURL* handle = curl_easy_init();
  velmar_core::http::UploadForm form;
  curl_slist* headers = curl_slist_append(nullptr, "Expect:");
  if (handle == nullptr || !velmar_core::http::attach_upload_form(handle, part, form)) {
    fail();
  }
  curl_easy_setopt(handle, CURLOPT_URL, "http://localhost/upload");
  curl_easy_setopt(handle, CURLOPT_ABSTRACT_UNIX_SOCKET, listener.name().c_str());
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, ignore_body);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  const CURLcode sent = curl_easy_perform(handle);
  server.join();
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

// Splits `text` at CR LF, as a server reads header lines.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t end; (end = text.find("\r\n")) != std::string_view::npos;) {
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 2);
  }
  lines.push_back(text);
  return lines;
}

// Checks that `request` carries exactly one part named `field` for a file
// named `file_name` of `type` with kContent, as a server reads the form: the
// part's header block line by line, then each line's quoted values.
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
  if (!take(body, "--" + boundary + "\r\n")) {
    fail();
  }
  const auto part_head_end = body.find("\r\n\r\n");
  if (part_head_end == std::string_view::npos) {
    fail();
  }
  const auto headers = lines_of(body.substr(0, part_head_end));
  body.remove_prefix(part_head_end + 4);
  if (headers.size() != 2 || headers[1] != "Content-Type: " + type || !take(body, kContent) ||
      body != "\r\n--" + boundary + "--\r\n") {
    fail();
  }
  std::string_view disposition = headers[0];
  std::optional<std::string> name;
  std::optional<std::string> filename;
  if (!take(disposition, "Content-Disposition: form-data; name=") ||
      !(name = take_quoted(disposition)) || !take(disposition, "; filename=") ||
      !(filename = take_quoted(disposition)) || !disposition.empty()) {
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
      .field = field, .file_name = name, .content_type = type, .bytes = &content, .file = nullptr};
  check_form(render(part), field, name, type);
  return 0;
}
