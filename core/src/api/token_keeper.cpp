#include "api/token_keeper.hpp"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <thread>
#include <variant>
#include <vector>

namespace velmar_core::api {
namespace {

// A store that refuses at once as busy again and again must not spin.
constexpr std::chrono::milliseconds kBusyPause{100};

// The store did not take the change up: an earlier call still held it.
bool refused_as_busy(const error::Result<void>& outcome) {
  if (outcome) {
    return false;
  }
  const auto* keychain = std::get_if<error::Keychain>(&outcome.error().kind());
  return keychain != nullptr && keychain->busy;
}

}  // namespace

struct TokenKeeper::State {
  explicit State(auth::TokenStore store_in) : store(std::move(store_in)) {}

  const auth::TokenStore store;

  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  bool is_loaded = false;
  bool released = false;
  bool closed = false;
  std::vector<std::move_only_function<void()>> waiting;
  // The newest change not yet taken up; the outer optional says there is one.
  std::optional<std::optional<auth::Tokens>> pending;
  std::uint64_t kept = 0;     // changes handed in
  std::uint64_t written = 0;  // changes taken up and finished
  std::stop_source reading;   // gives up the first read: a change makes it outdated
  std::stop_source shutdown;  // gives up any call: only the owner's end does

  // Guards the owner's callbacks so none runs once the owner is gone.
  std::mutex callback_mutex;
  std::function<void(std::optional<auth::Tokens>)> on_loaded;

  void serve() {
    const std::stop_token stop = reading.get_token();
    auto stored = store.load(stop);
    std::optional<auth::Tokens> pair = stored ? *stored : std::nullopt;
    {
      std::lock_guard guard(callback_mutex);
      if (on_loaded) {
        on_loaded(stop.stop_requested() ? std::nullopt : std::move(pair));
      }
    }
    std::vector<std::move_only_function<void()>> callbacks;
    {
      std::lock_guard lock(mutex);
      is_loaded = true;
      callbacks.swap(waiting);
    }
    changed.notify_all();
    {
      std::lock_guard guard(callback_mutex);
      for (auto& callback : callbacks) {
        if (on_loaded) {  // still owned
          callback();
        }
      }
    }
    write_changes();
  }

  void write_changes() {
    const std::stop_token stop = shutdown.get_token();
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return closed || pending.has_value(); });
      if (closed) {
        return;
      }
      const std::optional<auth::Tokens> next = std::move(*pending);
      pending.reset();
      const std::uint64_t taken = kept;
      lock.unlock();
      // A failure is dropped: a failing store never fails the caller.
      const auto outcome = next ? store.save(*next, stop) : store.clear(stop);
      lock.lock();
      if (refused_as_busy(outcome) && !pending && !closed) {
        // Not taken up: it goes again, unless a newer change came meanwhile.
        pending = next;
        changed.wait_for(lock, kBusyPause, [&] { return closed; });
        continue;
      }
      written = taken;
      changed.notify_all();
    }
  }
};

TokenKeeper::TokenKeeper(auth::TokenStore store,
                         std::function<void(std::optional<auth::Tokens>)> on_loaded)
    : state_(std::make_shared<State>(std::move(store))) {
  state_->on_loaded = std::move(on_loaded);
  // The thread owns the state too: a store call stuck past the owner's life
  // keeps only the state alive, never the owner.
  std::thread([state = state_] { state->serve(); }).detach();
}

TokenKeeper::~TokenKeeper() {
  {
    std::lock_guard lock(state_->mutex);
    state_->closed = true;
    state_->released = true;
    state_->waiting.clear();
  }
  state_->reading.request_stop();
  state_->shutdown.request_stop();
  state_->changed.notify_all();
  std::lock_guard guard(state_->callback_mutex);  // waits out a callback in progress
  state_->on_loaded = nullptr;
}

void TokenKeeper::keep(std::optional<auth::Tokens> pair) {
  {
    std::lock_guard lock(state_->mutex);
    state_->pending = std::move(pair);
    ++state_->kept;
  }
  // The first read, if still waiting, is outdated now. A write in progress
  // is not stopped: this change waits behind it.
  state_->reading.request_stop();
  state_->changed.notify_all();
}

bool TokenKeeper::loaded() const {
  std::lock_guard lock(state_->mutex);
  return state_->is_loaded;
}

void TokenKeeper::when_loaded(std::move_only_function<void()> callback) {
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->is_loaded && !state_->released) {
      state_->waiting.push_back(std::move(callback));
      return;
    }
  }
  callback();
}

void TokenKeeper::wait_loaded() const {
  std::unique_lock lock(state_->mutex);
  state_->changed.wait(lock, [&] { return state_->is_loaded || state_->released; });
}

void TokenKeeper::release() {
  std::vector<std::move_only_function<void()>> callbacks;
  {
    std::lock_guard lock(state_->mutex);
    state_->released = true;
    callbacks.swap(state_->waiting);
  }
  state_->changed.notify_all();
  // Whoever waits for the read goes on as if it had found nothing.
  for (auto& callback : callbacks) {
    callback();
  }
}

bool TokenKeeper::flush(std::chrono::milliseconds limit) const {
  std::unique_lock lock(state_->mutex);
  const std::uint64_t target = state_->kept;
  return state_->changed.wait_for(lock, limit,
                                  [&] { return state_->is_loaded && state_->written >= target; });
}

}  // namespace velmar_core::api
