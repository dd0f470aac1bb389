// Upload as one multipart part; download streamed to disk and saved whole or
// not at all.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include "support/file_size_limit.hpp"
#include "support/harness.hpp"
#include "support/test_server.hpp"

namespace {

using velmar_test::FileSizeLimit;

namespace fs = std::filesystem;
using velmar_test::make_harness;
using velmar_test::reply_json;
using velmar_test::Seen;
using velmar_test::TempDir;
using velmar_test::TestServer;

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> folder_entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Binary content with every byte value, NULs and CR LF included; `at` is
// where the piece starts in the whole.
std::string sample_bytes(std::size_t size, std::size_t at = 0) {
  std::string bytes(size, '\0');
  for (std::size_t i = at; i < at + size; ++i) {
    bytes[i - at] = static_cast<char>((i * 7 + i / 256) % 256);
  }
  return bytes;
}

// The only part of the form in `seen`.
velmar_test::FormPart only_part(const Seen& seen) {
  EXPECT_TRUE(seen.header("Content-Type").starts_with("multipart/form-data; boundary="));
  EXPECT_EQ(seen.parts.size(), 1u);
  return seen.parts.empty() ? velmar_test::FormPart{} : seen.parts.front();
}

TEST(Upload, SendsOnePartWithNameTypeAndBytes) {
  TestServer server([](const Seen&, httplib::Response& response) {
    reply_json(response, 201, R"({"id":7,"url":"/photos/7.jpg"})");
  });
  auto h = make_harness(server.base_url());
  TempDir folder;
  struct Case {
    std::string file_name;
    std::string sent_name;  // as it appears between the quotes
    const char* type;
  };
  const std::vector<Case> cases = {
      {"Фасад \"дом\" 2.JPG", R"(Фасад \"дом\" 2.JPG)", "image/jpeg"},
      {"back\\slash.png", R"(back\\slash.png)", "image/png"},
      {"архив.tar.gz", "архив.tar.gz", "application/octet-stream"},
      {"README", "README", "application/octet-stream"},
      {"bad\xff.pdf", "upload", "application/octet-stream"},
      // A line break would end the header line and break the form.
      {"a\r\nX-Injected: 1\r\n\r\nx.png", "a%0D%0AX-Injected: 1%0D%0A%0D%0Ax.png", "image/png"},
      {"line\nbreak.jpg", "line%0Abreak.jpg", "image/jpeg"},
  };
  const std::string bytes = sample_bytes(70000);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent_name);
    const fs::path file = folder.path() / c.file_name;
    write_file(file, bytes);
    const auto result = h.client->upload("/api/v1/objects/7/photos", file, "file");
    ASSERT_TRUE(result.has_value()) << result.error().message();
    EXPECT_EQ(result->dump(), R"({"id":7,"url":"/photos/7.jpg"})");

    const auto seen = server.seen().back();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.target, "/api/v1/objects/7/photos");
    EXPECT_EQ(seen.header("Authorization"), "Bearer a1");
    const auto part = only_part(seen);
    EXPECT_EQ(part.name, "file");
    EXPECT_EQ(part.filename, c.sent_name);
    EXPECT_EQ(part.content_type, c.type);
    EXPECT_TRUE(part.content == bytes) << "content differs";
  }
}

TEST(Upload, RepeatAfterA401SendsTheSameBytes) {
  TempDir folder;
  const fs::path file = folder.path() / "plan.pdf";
  write_file(file, sample_bytes(5000));
  TestServer server([](const Seen& seen, httplib::Response& response) {
    if (seen.target == "/api/v1/auth/refresh") {
      reply_json(response, 200, R"({"accessToken":"a2","refreshToken":"r2"})");
    } else if (seen.header("Authorization") == "Bearer a2") {
      reply_json(response, 200, R"({"id":1})");
    } else {
      reply_json(response, 401, "");
    }
  });
  auto h = make_harness(server.base_url());
  const auto result = h.client->upload("/api/v1/files", file, "file");
  ASSERT_TRUE(result.has_value()) << result.error().message();
  const auto seen = server.seen();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(only_part(seen[0]).content, sample_bytes(5000));
  EXPECT_EQ(only_part(seen[2]).content, sample_bytes(5000));
  EXPECT_EQ(only_part(seen[0]).filename, "plan.pdf");
  EXPECT_EQ(only_part(seen[2]).filename, "plan.pdf");
}

TEST(Upload, MissingFileFailsAndSendsNothingEvenSignedOut) {
  TestServer server(
      [](const Seen&, httplib::Response& response) { reply_json(response, 200, ""); });
  TempDir folder;
  for (const bool signed_in : {true, false}) {
    auto h = make_harness(
        server.base_url(),
        signed_in ? std::optional(velmar_core::auth::Tokens{"a1", "r1"}) : std::nullopt);
    const auto missing = h.client->upload("/api/v1/files", folder.path() / "нет.jpg", "file");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().message(), "файл: No such file or directory");
    const auto folder_as_file = h.client->upload("/api/v1/files", folder.path(), "file");
    EXPECT_EQ(folder_as_file.error().message(), "файл: Is a directory");
  }
  EXPECT_EQ(server.count(), 0u);
}

// A FIFO would block the open until a writer comes, and a device never ends:
// only regular files are read, and nothing is sent for anything else.
TEST(Upload, OnlyRegularFilesAreSent) {
  TestServer server(
      [](const Seen&, httplib::Response& response) { reply_json(response, 200, "{}"); });
  auto h = make_harness(server.base_url());
  TempDir folder;
  const fs::path fifo = folder.path() / "photo.jpg";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const fs::path& file : {fifo, fs::path("/dev/zero"), fs::path("/dev/null")}) {
    SCOPED_TRACE(file.string());
    auto upload = std::async(std::launch::async,
                             [&] { return h.client->upload("/api/v1/files", file, "file"); });
    if (upload.wait_for(std::chrono::seconds(3)) != std::future_status::ready) {
      ADD_FAILURE() << "the upload is stuck on the file";
      // Frees a reader blocked on the FIFO: a writer comes and goes.
      ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
    }
    const auto result = upload.get();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), "файл: это не обычный файл");
  }
  EXPECT_EQ(server.count(), 0u);
}

// A line break in the field's name would end the part's header line early
// and let the rest pose as headers of its own.
TEST(Upload, FieldNameWithALineBreakIsRefusedAndNothingSent) {
  TestServer server(
      [](const Seen&, httplib::Response& response) { reply_json(response, 200, "{}"); });
  auto h = make_harness(server.base_url());
  TempDir folder;
  write_file(folder.path() / "a.png", "png");
  for (const std::string& field : std::vector<std::string>{
           "file\r\nX-Injected: 1", "file\nname", "file\r", std::string("fi\0le", 5), ""}) {
    SCOPED_TRACE(field);
    const auto result = h.client->upload("/api/v1/files", folder.path() / "a.png", field);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(),
              "неверное имя поля формы: нужен текст без переводов строки и управляющих символов");
  }
  EXPECT_EQ(server.count(), 0u);
  ASSERT_TRUE(h.client->upload("/api/v1/files", folder.path() / "a.png", "фото").has_value());
  EXPECT_EQ(only_part(server.seen().back()).name, "фото");
}

TEST(Upload, RefusalReadsLikeAnyAnswer) {
  TestServer server([](const Seen&, httplib::Response& response) {
    reply_json(response, 413, R"({"title":"Файл слишком большой"})");
  });
  auto h = make_harness(server.base_url());
  TempDir folder;
  write_file(folder.path() / "a.png", "png");
  EXPECT_EQ(h.client->upload("/api/v1/files", folder.path() / "a.png", "file").error().message(),
            "Файл слишком большой");
}

struct DownloadCase {
  const char* name;
  int status;
  std::string body;
  std::optional<std::string> error;  // nullopt: the body is written
};

TEST(Download, WritesTheBodyOrRefusesWithoutTouchingTheFile) {
  const std::vector<DownloadCase> cases = {
      {"pdf", 200, sample_bytes(300000), {}},
      {"empty", 200, "", {}},
      {"detail", 403, R"({"detail":"Нет прав на презентацию"})", "Нет прав на презентацию"},
      {"title", 400, R"({"title":"Плохой запрос","detail":5})", "Ошибка 400"},
      {"title_only", 400, R"({"title":"Плохой запрос"})", "Плохой запрос"},
      {"message_not_used", 500, R"({"message":"упало"})", "Ошибка 500"},
      {"plain_text_not_used", 404, "Not Found", "Ошибка 404"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestServer server([&](const Seen&, httplib::Response& response) {
      response.status = c.status;
      response.set_content(c.body, "application/octet-stream");
    });
    auto h = make_harness(server.base_url());
    TempDir folder;
    const fs::path target = folder.path() / "Презентация.pdf";
    const auto result = h.client->download("/api/v1/objects/7/presentation", target);
    EXPECT_EQ(server.seen().front().header("Authorization"), "Bearer a1");
    if (!c.error) {
      ASSERT_TRUE(result.has_value()) << result.error().message();
      EXPECT_TRUE(read_file(target) == c.body);
      EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"Презентация.pdf"});
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error().message(), *c.error);
      EXPECT_TRUE(folder_entries(folder.path()).empty());
    }
  }
}

// Promises a megabyte, sends the first 64 KiB, then drops the connection.
void break_midway(httplib::Response& response, int status, std::string start) {
  response.status = status;
  start.resize(65536, ' ');
  response.set_content_provider(
      1 << 20, "application/json",
      [start = std::move(start)](std::size_t offset, std::size_t, httplib::DataSink& sink) {
        if (offset >= start.size()) {
          return false;
        }
        sink.write(start.data(), start.size());
        return true;
      });
}

TEST(Download, RefusalWhoseBodyBreaksCountsAsEmpty) {
  TestServer server([](const Seen&, httplib::Response& response) {
    break_midway(response, 403, R"({"detail":"Нет прав")");
  });
  auto h = make_harness(server.base_url());
  TempDir folder;
  const auto result = h.client->download("/api/v1/a", folder.path() / "a.pdf");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "Ошибка 403");
  EXPECT_TRUE(folder_entries(folder.path()).empty());
  // An ordinary request still fails on the unreadable body.
  const auto request = h.client->request("GET", "/api/v1/a", std::nullopt);
  ASSERT_FALSE(request.has_value());
  EXPECT_TRUE(request.error().is<velmar_core::error::Network>()) << request.error().message();
}

TEST(Download, ReplacesAnExistingFileWhole) {
  TestServer server([](const Seen&, httplib::Response& response) {
    response.status = 200;
    response.set_content("new", "application/pdf");
  });
  auto h = make_harness(server.base_url());
  TempDir folder;
  const fs::path target = folder.path() / "a.pdf";
  write_file(target, std::string(10000, 'o'));
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(h.client->download("/api/v1/a", target).has_value());
  EXPECT_EQ(read_file(target), "new");
  EXPECT_EQ(fs::status(target).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"a.pdf"});
}

TEST(Download, FailureMidwayLeavesTheOldFileIntact) {
  TestServer server([](const Seen&, httplib::Response& response) {
    response.status = 200;
    // Promise a megabyte, send 64 KiB, then drop the connection.
    response.set_content_provider(1 << 20, "application/pdf",
                                  [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                    if (offset >= 65536) {
                                      return false;
                                    }
                                    const std::string chunk(65536, 'x');
                                    sink.write(chunk.data(), chunk.size());
                                    return true;
                                  });
  });
  auto h = make_harness(server.base_url());
  TempDir folder;
  const fs::path target = folder.path() / "a.pdf";
  write_file(target, "the old presentation");
  const auto result = h.client->download("/api/v1/a", target);
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().is<velmar_core::error::Network>()) << result.error().message();
  EXPECT_EQ(read_file(target), "the old presentation");
  EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"a.pdf"});
}

// The disk refuses the write part way (here: a file size limit, as a full
// disk would): the old file survives whole and no partial file is left.
TEST(Download, FailedWriteLeavesTheOldFileIntact) {
  TestServer server([](const Seen&, httplib::Response& response) {
    response.status = 200;
    response.set_content(sample_bytes(300000), "application/pdf");
  });
  auto h = make_harness(server.base_url());
  TempDir folder;
  const fs::path target = folder.path() / "a.pdf";
  write_file(target, "the old presentation");

  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit small = old_limit;
  small.rlim_cur = 100000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto result = h.client->download("/api/v1/a", target);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);

  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "сохранение файла: File too large");
  EXPECT_EQ(read_file(target), "the old presentation");
  EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"a.pdf"});
}

// The mode of the temporary file at the first write that goes over the file
// size limit, read from inside the SIGXFSZ handler, so it is seen while the
// file is being written. Only async-signal-safe calls are made there.
int g_watched_folder = -1;
volatile mode_t g_mode_while_written = 0;

void record_part_mode(int) {
  alignas(8) char entries[4096];
  const long n = ::syscall(SYS_getdents64, g_watched_folder, entries, sizeof entries);
  for (long at = 0; at < n;) {
    const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
    const std::size_t length = std::strlen(entry->d_name);
    struct stat info {};
    if (length > 5 && std::strcmp(entry->d_name + length - 5, ".part") == 0 &&
        ::fstatat(g_watched_folder, entry->d_name, &info, 0) == 0) {
      g_mode_while_written = info.st_mode & 07777;
    }
    at += entry->d_reclen;
  }
}

// While the bytes are written, the temporary file already has the mode the
// replaced file had, never a wider one.
TEST(Download, TheTemporaryFileIsNoWiderThanTheTargetWhileWritten) {
  TestServer server([](const Seen&, httplib::Response& response) {
    response.status = 200;
    response.set_content(sample_bytes(300000), "application/pdf");
  });
  auto h = make_harness(server.base_url());
  TempDir folder;
  const fs::path target = folder.path() / "a.pdf";
  write_file(target, "the old presentation");
  ::chmod(target.c_str(), 0600);
  g_watched_folder = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(g_watched_folder, 0);

  struct sigaction watch {};
  struct sigaction old_action {};
  watch.sa_handler = record_part_mode;
  ::sigaction(SIGXFSZ, &watch, &old_action);
  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit small = old_limit;
  small.rlim_cur = 100000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto result = h.client->download("/api/v1/a", target);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ::sigaction(SIGXFSZ, &old_action, nullptr);
  ::close(g_watched_folder);

  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(g_mode_while_written, 0600u);
  EXPECT_EQ(read_file(target), "the old presentation");
}

// The temporary file is made beside the target, never in the temp folder:
// with TMPDIR missing, or on another file system (where a rename fails), the
// download still lands and leaves nothing behind.
TEST(Download, LandsWhateverTheTempFolderIs) {
  TestServer server([](const Seen&, httplib::Response& response) {
    response.status = 200;
    response.set_content("%PDF-1.7", "application/pdf");
  });
  auto h = make_harness(server.base_url());
  TempDir folder;
  std::vector<std::string> temp_folders = {"/nonexistent/velmar-tmp"};
  struct stat here {};
  struct stat shm {};
  if (::stat(folder.path().c_str(), &here) == 0 && ::stat("/dev/shm", &shm) == 0 &&
      here.st_dev != shm.st_dev) {
    temp_folders.emplace_back("/dev/shm");
  }
  // TMPDIR comes back as it was, also when a case fails.
  struct RestoreTmpdir {
    std::optional<std::string> saved =
        std::getenv("TMPDIR") ? std::optional<std::string>(std::getenv("TMPDIR")) : std::nullopt;
    ~RestoreTmpdir() { saved ? ::setenv("TMPDIR", saved->c_str(), 1) : ::unsetenv("TMPDIR"); }
  } restore;
  for (const std::string& temp : temp_folders) {
    SCOPED_TRACE(temp);
    ::setenv("TMPDIR", temp.c_str(), 1);
    const auto result = h.client->download("/api/v1/a", folder.path() / "a.pdf");
    EXPECT_TRUE(result.has_value()) << result.error().message();
    EXPECT_EQ(read_file(folder.path() / "a.pdf"), "%PDF-1.7");
    EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"a.pdf"});
    fs::remove(folder.path() / "a.pdf");
  }
}

TEST(Download, IntoAMissingFolderFailsAfterAsking) {
  TestServer server([](const Seen&, httplib::Response& response) {
    response.status = 200;
    response.set_content("pdf", "application/pdf");
  });
  auto h = make_harness(server.base_url());
  TempDir folder;
  const auto result = h.client->download("/api/v1/a", folder.path() / "нет" / "a.pdf");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "сохранение файла: No such file or directory");
  EXPECT_EQ(server.count(), 1u);
}

TEST(Download, A401RefreshesAndRepeats) {
  TestServer server([](const Seen& seen, httplib::Response& response) {
    if (seen.target == "/api/v1/auth/refresh") {
      reply_json(response, 200, R"({"accessToken":"a2","refreshToken":"r2"})");
    } else if (seen.header("Authorization") == "Bearer a2") {
      response.status = 200;
      response.set_content("%PDF", "application/pdf");
    } else {
      reply_json(response, 401, "");
    }
  });
  auto h = make_harness(server.base_url());
  TempDir folder;
  ASSERT_TRUE(h.client->download("/api/v1/a", folder.path() / "a.pdf").has_value());
  EXPECT_EQ(read_file(folder.path() / "a.pdf"), "%PDF");
  EXPECT_EQ(server.count(), 3u);
}

namespace large {

using namespace std::chrono_literals;

// A 200 answer of `size` sample bytes, made as they are sent so that the
// server holds none of them. With `hold_at`, it stops there until `released`
// (or ten seconds have passed), as a slow server would.
void stream_sample(httplib::Response& response, std::size_t size, std::size_t hold_at = SIZE_MAX,
                   const std::atomic<bool>* released = nullptr) {
  response.status = 200;
  response.set_content_provider(
      size, "application/octet-stream",
      [size, hold_at, released](std::size_t offset, std::size_t, httplib::DataSink& sink) {
        if (offset >= hold_at) {
          const auto until = std::chrono::steady_clock::now() + 10s;
          while (!released->load() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(10ms);
          }
          return false;
        }
        const std::size_t length = std::min({std::size_t{65536}, size - offset, hold_at - offset});
        const std::string piece = sample_bytes(length, offset);
        return sink.write(piece.data(), piece.size());
      });
}

// Lets a held answer go when the test is over, so the server can stop.
struct Release {
  std::atomic<bool>& released;
  ~Release() { released = true; }
};

// Whether the file holds exactly the first `size` sample bytes, read a piece
// at a time.
bool holds_sample(const fs::path& file, std::size_t size) {
  std::ifstream in(file, std::ios::binary);
  std::string piece(1 << 20, '\0');
  std::size_t at = 0;
  while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0) {
    const auto got = static_cast<std::size_t>(in.gcount());
    if (at + got > size || piece.compare(0, got, sample_bytes(got, at)) != 0) {
      return false;
    }
    at += got;
  }
  return at == size;
}

// A figure of /proc/self/status in bytes ("VmRSS", "VmHWM").
std::int64_t status_bytes(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(key + ":")) {
      return std::stoll(line.substr(key.size() + 1)) * 1024;
    }
  }
  return -1;
}

// Starts the peak resident size (VmHWM) afresh from what is resident now.
bool reset_peak_memory() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return clear.good();
}

// Runs `loop` until `done` or `limit` has passed; true when done. A ticking
// timer lets it see what no loop event announces (a file gone from disk).
bool pump(velmar_core::loop::PollLoop& loop, const std::function<bool()>& done,
          std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  std::function<void()> tick = [&] { loop.start_timer(10ms, tick); };
  tick();
  loop.run_until([&] { return done() || std::chrono::steady_clock::now() >= until; });
  return done();
}

constexpr std::size_t kLarge = std::size_t{24} << 20;

// The sanitizers hold freed memory back for a while (and shadow it), so the
// peak says nothing about what the download kept under them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kPeakTellsWhatWasHeld = false;
#else
constexpr bool kPeakTellsWhatWasHeld = true;
#endif

// The body goes to disk as it arrives: the process never holds it whole.
TEST(Download, ALargeBodyArrivesIntactWithoutBeingHeldInMemory) {
  TestServer server(
      [](const Seen&, httplib::Response& response) { stream_sample(response, kLarge); });
  auto h = make_harness(server.base_url());
  TempDir folder;
  const fs::path target = folder.path() / "большой.bin";
  ASSERT_TRUE(reset_peak_memory());
  const std::int64_t resident = status_bytes("VmRSS");
  const auto result = h.client->download("/api/v1/big", target);
  const std::int64_t grown = status_bytes("VmHWM") - resident;
  ASSERT_TRUE(result.has_value()) << result.error().message();
  if (kPeakTellsWhatWasHeld) {
    EXPECT_LT(grown, std::int64_t{8} << 20) << "the peak grew by " << (grown >> 20) << " MiB";
  }
  EXPECT_TRUE(holds_sample(target, kLarge));
  EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"большой.bin"});
}

// A download ended midway, once its temporary file is on disk, leaves no
// file at all: cancelled by the page, aborted as the window closes, or with
// the client gone before its loop ran again.
TEST(Download, EndedMidwayLeavesNoFile) {
  enum class End { cancel, abort, destroy };
  for (const End end : {End::cancel, End::abort, End::destroy}) {
    SCOPED_TRACE(static_cast<int>(end));
    std::atomic<bool> released{false};
    TestServer server([&](const Seen&, httplib::Response& response) {
      stream_sample(response, kLarge, std::size_t{4} << 20, &released);
    });
    const Release release{released};
    velmar_core::loop::PollLoop loop;
    auto options = velmar_test::trusting_test_ca();
    options.loop = &loop;
    auto h = make_harness(server.base_url(), velmar_core::auth::Tokens{"a1", "r1"},
                          velmar_core::auth::memory_store(), options);
    TempDir folder;
    std::optional<velmar_core::error::Result<void>> answer;
    const auto id = h.client->start_download(
        "/api/v1/big", folder.path() / "a.bin",
        [&](velmar_core::error::Result<void> outcome) { answer = std::move(outcome); });
    const auto on_disk = [&] { return !folder_entries(folder.path()).empty(); };
    ASSERT_TRUE(pump(loop, on_disk, 10s)) << "no temporary file was made";
    switch (end) {
      case End::cancel:
        h.client->cancel(id);
        break;
      case End::abort:
        h.client->abort_transfers();
        break;
      case End::destroy:
        h.client.reset();
        EXPECT_FALSE(on_disk()) << "left at once";
        break;
    }
    EXPECT_TRUE(pump(
        loop, [&] { return !on_disk() && (end != End::abort || answer); }, 5s));
    EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{});
    if (end == End::abort) {
      ASSERT_TRUE(answer.has_value());
      ASSERT_FALSE(answer->has_value());
      EXPECT_EQ(answer->error().message(), "сеть: передача прервана: программа закрывается");
    } else {
      EXPECT_FALSE(answer.has_value()) << "a cancelled download got an answer";
    }
  }
}

// The disk refuses a write while the body is still coming (a file size limit
// here, as a full disk would): the transfer stops at once, without waiting
// for the rest of the body, and nothing is left.
TEST(Download, AWriteFailureWhileStreamingStopsTheTransferAndLeavesNothing) {
  std::atomic<bool> released{false};
  TestServer server([&](const Seen&, httplib::Response& response) {
    stream_sample(response, kLarge, std::size_t{16} << 20, &released);
  });
  const Release release{released};
  auto h = make_harness(server.base_url());
  TempDir folder;
  const FileSizeLimit limit(std::size_t{2} << 20);
  auto download = std::async(std::launch::async, [&] {
    return h.client->download("/api/v1/big", folder.path() / "a.bin");
  });
  if (download.wait_for(10s) != std::future_status::ready) {
    ADD_FAILURE() << "the download went on after the write failed";
    released = true;
  }
  const auto result = download.get();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "сохранение файла: File too large");
  EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{});
}

}  // namespace large

}  // namespace
