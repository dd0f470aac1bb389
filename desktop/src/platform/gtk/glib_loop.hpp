#pragma once

#include "velmar_core/event_loop.hpp"

namespace velmar_desktop_lib::platform::gtk {

// The core's transfers on the default GLib main context: file descriptor
// sources, timeouts, and idle sources for tasks handed in from other threads.
class GlibLoop final : public velmar_core::loop::EventLoop {
 public:
  GlibLoop() = default;
  GlibLoop(const GlibLoop&) = delete;
  GlibLoop& operator=(const GlibLoop&) = delete;

  WatchId watch(int fd, bool read, bool write, Ready ready) override;
  void unwatch(WatchId id) override;
  TimerId start_timer(std::chrono::milliseconds after, std::function<void()> fire) override;
  void stop_timer(TimerId id) override;
  void post(std::move_only_function<void()> task) override;
};

}  // namespace velmar_desktop_lib::platform::gtk
