#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace velmar_test {

// Shuts down every connection of this process whose local end is the given
// loopback port. A client keeps its connections open for reuse, and an
// in-process server that stops waits out each one's keep-alive: this ends
// them at once. Each descriptor is duplicated before it is looked at, so a
// descriptor closed and reused meanwhile is never mistaken for ours.
inline void shut_down_connections_to(int port) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    const int copy = ::dup(std::stoi(name));
    if (copy < 0) {
      continue;
    }
    sockaddr_in local{};
    sockaddr_in peer{};
    socklen_t local_size = sizeof local;
    socklen_t peer_size = sizeof peer;
    if (::getsockname(copy, reinterpret_cast<sockaddr*>(&local), &local_size) == 0 &&
        local.sin_family == AF_INET && ntohs(local.sin_port) == port &&
        ::getpeername(copy, reinterpret_cast<sockaddr*>(&peer), &peer_size) == 0) {
      ::shutdown(copy, SHUT_RDWR);
    }
    ::close(copy);
  }
}

}  // namespace velmar_test
