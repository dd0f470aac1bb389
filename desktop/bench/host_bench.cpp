// Helper of the host benchmark (scripts/bench.d/host):
//
//   velmar_host_bench serve <port>
//       a loopback CRM stand-in: any sign-in succeeds, GET /api/v1/bench
//       answers a small JSON object; runs until stdin closes.
//   velmar_host_bench direct <base-url> <count> <in-flight>
//       the same requests made straight from C++ with ApiClient; prints the
//       wall time and the process's CPU time (user + system), both in
//       milliseconds.
#include <httplib.h>
#include <time.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "velmar_core/api.hpp"
#include "velmar_core/auth.hpp"

namespace {

constexpr const char* kAnswer =
    R"({"id":1,"title":"Квартира, 54 м²","price":12500000,"status":"Active","tags":["a","b"]})";

int serve(int port) {
  httplib::Server server;
  // Small answers go out at once, connections stay open (reconnecting 32 at
  // once overflows the library's short listen queue), and every connection
  // gets a thread, so the server never sets the pace.
  server.set_tcp_nodelay(true);
  server.set_keep_alive_max_count(1000000);
  server.set_keep_alive_timeout(60);
  server.new_task_queue = [] { return new httplib::ThreadPool(64); };  // owned by the server
  // The port is the one the demo server used just before in the same bench
  // run; its closed connections linger in TIME_WAIT, which only SO_REUSEADDR
  // binds past (the library's default, SO_REUSEPORT, does not).
  server.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  server.Post("/api/v1/auth/login", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"accessToken":"bench-access","refreshToken":"bench-refresh"})",
                    "application/json");
  });
  server.Get("/api/v1/bench", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(kAnswer, "application/json");
  });
  if (!server.bind_to_port("127.0.0.1", port)) {
    std::cerr << "velmar_host_bench: port " << port << " is taken\n";
    return 1;
  }
  std::thread stopper([&server] {
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    server.stop();
  });
  std::cout << "ready" << std::endl;
  server.listen_after_bind();
  stopper.join();
  return 0;
}

double process_cpu_ms() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct Timing {
  double wall_ms = -1;  // negative when a request failed
  double cpu_ms = 0;
};

// `count` requests with `in_flight` threads, twice: a first pass opens the
// connections, as the page's warm-up pass does, and the second is timed. The
// same threads run both, because each thread's blocking calls keep their
// connections in that thread's own engine, which ends with the thread.
Timing timed_requests(velmar_core::api::ApiClient& client, int count, int in_flight) {
  std::atomic<int> next{0};
  std::atomic<int> failures{0};
  double cpu_start = 0;
  std::chrono::steady_clock::time_point start;
  std::barrier warmed(in_flight, [&]() noexcept {
    next = 0;
    failures = 0;
    cpu_start = process_cpu_ms();
    start = std::chrono::steady_clock::now();
  });
  const auto pass = [&] {
    while (next.fetch_add(1) < count) {
      if (!client.request("GET", "/api/v1/bench", std::nullopt)) {
        ++failures;
      }
    }
  };
  std::atomic<int> running{in_flight};
  double cpu_end = 0;
  std::chrono::steady_clock::time_point end;
  {
    std::vector<std::jthread> workers;
    for (int i = 0; i < in_flight; ++i) {
      workers.emplace_back([&] {
        pass();
        warmed.arrive_and_wait();
        pass();
        // The last one done stops the clock, before the threads end.
        if (--running == 0) {
          cpu_end = process_cpu_ms();
          end = std::chrono::steady_clock::now();
        }
      });
    }
  }
  const std::chrono::duration<double, std::milli> elapsed = end - start;
  return {.wall_ms = failures > 0 ? -1 : elapsed.count(), .cpu_ms = cpu_end - cpu_start};
}

int direct(const std::string& base_url, int count, int in_flight) {
  velmar_core::api::ApiClient client(
      base_url, velmar_core::auth::TokenStore("velmar-bench", velmar_core::auth::memory_store()));
  client.set_tokens(velmar_core::auth::Tokens{"bench-access", "bench-refresh"});
  const Timing timing = timed_requests(client, count, in_flight);
  if (timing.wall_ms < 0) {
    std::cerr << "velmar_host_bench: requests failed\n";
    return 1;
  }
  std::printf("%.1f %.3f\n", timing.wall_ms, timing.cpu_ms);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "serve") {
    return serve(std::stoi(args[1]));
  }
  if (args.size() == 4 && args[0] == "direct") {
    return direct(args[1], std::stoi(args[2]), std::stoi(args[3]));
  }
  std::cerr << "usage: velmar_host_bench serve <port> | direct <base-url> <count> <in-flight>\n";
  return 2;
}
