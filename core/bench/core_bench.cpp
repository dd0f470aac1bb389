// request() against a raw libcurl easy-handle loop doing the same GET on a
// loopback keep-alive server; and the peak memory of a 50 MB upload.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "velmar_core/api.hpp"

namespace {

// A plain-HTTP loopback server answering every GET with a small JSON object
// and counting the connections it was asked on.
class PingServer {
 public:
  // Returns only once the listening thread is serving, so the first timed request cannot race the
  // server's start.
  PingServer() {
    // A server closes a keep-alive connection after its maximum number of requests; with a limit
    // this high no benchmark run reaches it, so extra connections in the counters come from the
    // client's side.
    server_.set_keep_alive_max_count(100000000);
    server_.set_tcp_nodelay(true);
    server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
      {
        // Handlers run on the server's worker threads while take_connections() is called from the
        // benchmark thread, hence the lock on both sides.
        std::lock_guard lock(mutex_);
        // The client's port identifies a connection: a thousand requests over one kept-alive
        // connection leave one entry, while a client that reconnects each time adds a new port per
        // request.
        ports_.insert(request.remote_port);
      }
      response.set_content(R"({"ok":true})", "application/json");
    });
    // read_loop() signs in through login(), which needs a token pair in the answer.
    server_.Post("/api/v1/auth/login", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(R"({"accessToken":"a","refreshToken":"r","expiresIn":900})",
                           "application/json");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  ~PingServer() {
    // Stopping has to come before the join, as the thread stays inside listen_after_bind() until
    // then.
    server_.stop();
    thread_.join();
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  std::string base() const { return url(""); }
  // Connections seen since the last call.
  std::size_t take_connections() {
    std::lock_guard lock(mutex_);
    const std::size_t n = ports_.size();
    ports_.clear();
    return n;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = -1;
  std::mutex mutex_;
  std::set<int> ports_;
};

// Started on first use and shared by the benchmarks, which the library may call several times each
// while it settles the iteration count. An --upload-peak run never starts it.
PingServer& ping_server() {
  static PingServer server;
  return server;
}

void BM_ApiClientRequest(benchmark::State& state) {
  auto& server = ping_server();
  velmar_core::api::ApiClient client(
      server.base(), velmar_core::auth::TokenStore("bench", velmar_core::auth::memory_store()));
  // Without a usable pair, request() would answer Unauthorized before sending anything.
  client.set_tokens(velmar_core::auth::Tokens{"bench-access-token", "bench-refresh-token"});
  // Drops the ports left by earlier runs, so the counter covers this loop alone.
  server.take_connections();
  for (auto _ : state) {
    auto result = client.request("GET", "/api/v1/objects?page=1&pageSize=20", std::nullopt);
    if (!result) {
      // SkipWithError() only marks the run as failed; leaving the loop is up to the caller.
      state.SkipWithError(result.error().message().c_str());
      break;
    }
    benchmark::DoNotOptimize(result);
  }
  state.counters["connections"] = static_cast<double>(server.take_connections());
}

// libcurl takes a return value other than the number of bytes offered as a write error and fails
// the transfer, so the full count is returned.
std::size_t append(char* data, std::size_t size, std::size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

void BM_RawCurlEasyLoop(benchmark::State& state) {
  auto& server = ping_server();
  // One handle serves the whole loop: libcurl keeps its connection open between performs, which
  // makes this the baseline for connection reuse.
  CURL* handle = curl_easy_init();
  curl_slist* headers = curl_slist_append(nullptr, "Authorization: Bearer bench-access-token");
  const std::string url = server.url("/api/v1/objects?page=1&pageSize=20");
  std::string body;
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  // libcurl keeps only the pointer to the list, so it is freed after the last perform.
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &append);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
  server.take_connections();
  for (auto _ : state) {
    // The callback appends, so without this each answer would pile up behind the previous ones.
    body.clear();
    if (curl_easy_perform(handle) != CURLE_OK) {
      state.SkipWithError("curl_easy_perform failed");
      break;
    }
    benchmark::DoNotOptimize(body);
  }
  state.counters["connections"] = static_cast<double>(server.take_connections());
  curl_slist_free_all(headers);
  curl_easy_cleanup(handle);
}

// A GET through the offline store (its answer kept on the store's thread)
// against the same GET with no store.
void read_loop(benchmark::State& state, bool with_store) {
  auto& server = ping_server();
  // An array and not a pointer to a literal, because mkdtemp() writes the chosen name over the
  // X's.
  char folder[] = "/tmp/velmar-bench-store-XXXXXX";
  if (::mkdtemp(folder) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  {
    velmar_core::api::ClientOptions options;
    if (with_store) {
      options.offline_folder = folder;
    }
    velmar_core::api::ApiClient client(
        server.base(), velmar_core::auth::TokenStore("bench", velmar_core::auth::memory_store()),
        options);
    if (!client.login("bench@example.ru", "pw")) {
      // No return is needed here: a run marked as failed before its loop gets no iterations.
      state.SkipWithError("login failed");
    }
    // Lets the store work caused by the login finish first, so that it is not timed with the
    // reads.
    static_cast<void>(client.flush_store(std::chrono::seconds(10)));
    for (auto _ : state) {
      auto result = client.read("/api/v1/objects?page=1&pageSize=20");
      if (!result) {
        state.SkipWithError(result.error().message().c_str());
        break;
      }
      benchmark::DoNotOptimize(result);
    }
  }
  // The inner scope has destroyed the client by now, so its store no longer uses the folder being
  // deleted.
  std::filesystem::remove_all(folder);
}

void BM_ReadWithoutStore(benchmark::State& state) {
  read_loop(state, false);
}
void BM_ReadWithStore(benchmark::State& state) {
  read_loop(state, true);
}

// Wall-clock time is measured because a request is mostly spent waiting for the server, which the
// CPU time of the benchmark thread would leave out.
BENCHMARK(BM_RawCurlEasyLoop)->UseRealTime();
BENCHMARK(BM_ApiClientRequest)->UseRealTime();
BENCHMARK(BM_ReadWithoutStore)->UseRealTime();
BENCHMARK(BM_ReadWithStore)->UseRealTime();

// The kernel's high-water mark of resident memory for this process, in KiB; it does not fall when
// memory is freed. A line "VmHWM:    5120 kB" gives 5120, as stol() skips the blanks and stops at
// the unit. Without such a line the result is -1.
long vm_hwm_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) {
      return std::stol(line.substr(6));
    }
  }
  return -1;
}

// Uploads a 50 MB file from a child process (so the server's memory is not
// counted) to a server in this process that throws the bytes away.
int upload_peak() {
  constexpr std::size_t kSize = 50 * 1000 * 1000;
  char folder[] = "/tmp/velmar-bench-XXXXXX";
  if (::mkdtemp(folder) == nullptr) {
    return 1;
  }
  const std::string file = std::string(folder) + "/plan.pdf";
  {
    std::ofstream out(file, std::ios::binary);
    const std::string chunk(1 << 20, 'x');
    // Writes 47 full chunks of 1,048,576 bytes (49,283,072) and a last one of 716,928, which makes
    // exactly 50,000,000. Writing in chunks also keeps the whole file out of the memory the child
    // inherits.
    for (std::size_t written = 0; written < kSize; written += chunk.size()) {
      out.write(chunk.data(),
                static_cast<std::streamsize>(std::min(chunk.size(), kSize - written)));
    }
  }
  httplib::Server sink;
  std::size_t received = 0;
  sink.Post(".*", [&](const httplib::Request&, httplib::Response& response,
                      const httplib::ContentReader& reader) {
    reader([&](const httplib::MultipartFormData&) { return true; },
           [&](const char*, std::size_t size) {
             // Counts file content only, without the multipart framing. A worker thread writes the
             // count, and it is read after the server has stopped and its thread has been joined.
             received += size;
             return true;
           });
    response.set_content(R"({"id":1})", "application/json");
  });
  // Bound before the fork so that the child knows the port.
  const int port = sink.bind_to_any_port("127.0.0.1");
  // Text still in the buffer would be copied by the fork and printed by both processes.
  std::fflush(stdout);
  const pid_t child = ::fork();
  if (child == 0) {
    // The child starts with pages inherited from the parent, so the growth over this figure, not
    // the peak alone, shows what the upload costs.
    const long before = vm_hwm_kib();
    velmar_core::api::ApiClient client(
        "http://127.0.0.1:" + std::to_string(port),
        velmar_core::auth::TokenStore("bench", velmar_core::auth::memory_store()));
    client.set_tokens(velmar_core::auth::Tokens{"a", "r"});
    const auto result = client.upload("/api/v1/files", file, "file");
    const long peak = vm_hwm_kib();
    std::printf("upload of 50 MB: %s; VmHWM before %.1f MB, peak %.1f MB, growth %.1f MB\n",
                result ? "ok" : result.error().message().c_str(), before / 1024.0, peak / 1024.0,
                (peak - before) / 1024.0);
    // _exit() skips the flushing of stdio buffers, so the report is flushed by hand.
    std::fflush(stdout);
    ::_exit(result ? 0 : 1);
  }
  // Started after the fork, so the child is forked from a process that has not yet begun serving
  // and the server's work stays in the parent.
  std::thread serving([&] { sink.listen_after_bind(); });
  int status = 0;
  ::waitpid(child, &status, 0);
  sink.stop();
  serving.join();
  std::filesystem::remove_all(folder);
  std::printf("server received %zu bytes of content\n", received);
  // A child ended by a signal has no exit code and counts as a failure.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Handled before the benchmark library sees the arguments, since the flag is not one of its own.
  if (argc > 1 && std::string(argv[1]) == "--upload-peak") {
    return upload_peak();
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
