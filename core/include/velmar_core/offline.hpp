#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "velmar_core/auth.hpp"

// The last good answers of the page's GETs, kept on disk for reading while
// the server cannot be reached. One store per signed-in account, encrypted
// with a random key that lives only in the credential store.
namespace velmar_core::offline {

struct Limits {
  std::uint64_t total_bytes = 200ull * 1024 * 1024;  // least recently used go first
  std::size_t answer_bytes = 5ull * 1024 * 1024;     // larger answers are not kept
};

struct Stored {
  std::string body;
  std::int64_t stored_at_ms = 0;  // Unix time in milliseconds
};

// All work runs on one thread of its own, in the order it was asked for, so
// nothing here ever waits for the disk or the credential store on the
// caller's thread except find(), and that only as long as it is told. A store
// that cannot be opened or decrypted is deleted and started afresh; any
// failure leaves the program working without it.
class OfflineStore {
 public:
  // `folder` holds the store files; `service` names the key's item in the
  // credential store (account kKeyAccount), beside the token pair.
  OfflineStore(std::filesystem::path folder, std::shared_ptr<auth::CredentialStore> secrets,
               std::string service, Limits limits = {});
  // Gives pending sign-ins and sign-outs a moment to finish; drops the rest.
  ~OfflineStore();
  OfflineStore(const OfflineStore&) = delete;
  OfflineStore& operator=(const OfflineStore&) = delete;

  static constexpr const char* kKeyAccount = "offline-store";

  // Opens the store the key item names (a sign-in kept from an earlier run).
  void resume();
  // The store of this account: the one already open when it is the same
  // account's, else every other is deleted and a new key made.
  void sign_in(std::string_view account);
  // Deletes the store files and the key.
  void sign_out();

  // Changes with every sign-in and sign-out: an answer asked for under one
  // ticket is not kept under another.
  std::uint64_t ticket() const;
  void keep(std::uint64_t ticket, std::string_view target, std::string body);
  // Waits at most `limit` for the work asked for before it.
  std::optional<Stored> find(std::string_view target, std::chrono::milliseconds limit);
  // The same without waiting: `found` runs on the store's thread once the
  // work asked for before it is done, with nothing when the store closes first.
  void find_then(std::string_view target,
                 std::move_only_function<void(std::optional<Stored>)> found);

  // For tests and the bench: waits for the work asked for so far.
  bool flush(std::chrono::milliseconds limit);
  // Bytes the answers take (sealed), 0 when no store is open.
  std::uint64_t stored_bytes(std::chrono::milliseconds limit);

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace velmar_core::offline
