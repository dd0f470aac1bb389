#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace velmar_core::loop {

// What the transfer engine needs of a main loop: file descriptors to watch,
// one-shot timers, and tasks handed in from other threads. The desktop
// implements it on its GLib main loop; PollLoop below is the core's own, for
// the blocking calls. Every call except post() is made on the loop's thread,
// and every callback runs there.
class EventLoop {
 public:
  using WatchId = std::uint64_t;
  using TimerId = std::uint64_t;
  // readable, writable (an error or hang-up counts as both)
  using Ready = std::function<void(bool readable, bool writable)>;

  virtual ~EventLoop() = default;

  virtual WatchId watch(int fd, bool read, bool write, Ready ready) = 0;
  virtual void unwatch(WatchId id) = 0;
  virtual TimerId start_timer(std::chrono::milliseconds after, std::function<void()> fire) = 0;
  virtual void stop_timer(TimerId id) = 0;
  // Any thread: runs `task` on the loop's thread soon, never inside this call.
  virtual void post(std::move_only_function<void()> task) = 0;
};

// A loop of its own on poll(2), run by whichever thread calls run_until().
class PollLoop final : public EventLoop {
 public:
  PollLoop();
  ~PollLoop() override;
  PollLoop(const PollLoop&) = delete;
  PollLoop& operator=(const PollLoop&) = delete;

  WatchId watch(int fd, bool read, bool write, Ready ready) override;
  void unwatch(WatchId id) override;
  TimerId start_timer(std::chrono::milliseconds after, std::function<void()> fire) override;
  void stop_timer(TimerId id) override;
  void post(std::move_only_function<void()> task) override;

  // Serves watches, timers and posted tasks until `done` says so.
  void run_until(const std::function<bool()>& done);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace velmar_core::loop
