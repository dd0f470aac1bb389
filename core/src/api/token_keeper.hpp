#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "velmar_core/auth.hpp"

namespace velmar_core::api {

// Keeps the credential store in step with the held pair, off the callers'
// threads: one thread of its own first reads the stored pair, then writes
// each change in order. The store may take its time (a locked keyring waits
// for the user to answer its unlock prompt), so nothing here has a time
// limit except the waits of flush(). A change that arrives while an older
// one is being written waits behind it, never stops it (a write may be
// waiting on an unlock prompt, and giving that up can leave the store stuck);
// only the newest of the changes waiting is written next, so the last one
// wins. A change the store refused as busy goes again.
class TokenKeeper {
 public:
  // `on_loaded` gets the stored pair (nullopt: none, unreadable, or the read
  // was given up for a newer change) on the keeper's thread.
  TokenKeeper(auth::TokenStore store, std::function<void(std::optional<auth::Tokens>)> on_loaded);
  // Gives up what still waits without waiting for it; no callback runs after.
  ~TokenKeeper();
  TokenKeeper(const TokenKeeper&) = delete;
  TokenKeeper& operator=(const TokenKeeper&) = delete;

  // Stores `pair`, or deletes the item for nullopt. Never blocks.
  void keep(std::optional<auth::Tokens> pair);

  bool loaded() const;
  // Runs `callback` once the stored pair has been read (or release() was
  // called): at once on this thread when it has been, else on the keeper's
  // thread (or release()'s).
  void when_loaded(std::move_only_function<void()> callback);
  // Blocks until the stored pair has been read, or release() is called.
  void wait_loaded() const;
  // Lets every wait_loaded() return and every when_loaded() callback run
  // now; for the end of the program.
  void release();

  // Waits at most `limit` for the read and every change kept so far to reach
  // the store (or fail there). True when they all did.
  bool flush(std::chrono::milliseconds limit) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace velmar_core::api
