#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "offline/sealing.hpp"
#include "velmar_core/offline.hpp"

namespace velmar_core::offline {

// One account's store file: SQLite in WAL mode, every answer sealed. Used
// from one thread only.
class Database {
 public:
  // Opens the file, or deletes it and makes a new one when it is no store of
  // this key (corrupt, foreign, or sealed with another key). nullptr only
  // when not even a new file can be made.
  static std::unique_ptr<Database> open_or_replace(const std::filesystem::path& file,
                                                   const Sealing::Key& key, Limits limits);
  // The file and its WAL companions.
  static void remove_files(const std::filesystem::path& file);

  Database(std::unique_ptr<sqlite3, void (*)(sqlite3*)> db, const Sealing::Key& key, Limits limits);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // False when the file failed under us; the caller then replaces it.
  // `evicted` tells whether older answers were dropped to make room.
  bool put(std::string_view target, std::string_view body, std::int64_t now_ms, bool& evicted);
  // nullopt for no answer; an answer that does not decrypt is dropped.
  std::optional<Stored> get(std::string_view target, std::int64_t now_ms, bool& failed);
  std::uint64_t stored_bytes() const { return total_; }

 private:
  static std::unique_ptr<Database> try_open(const std::filesystem::path& file,
                                            const Sealing::Key& key, Limits limits);
  bool prepare();
  bool check_key();
  bool evict();

  std::unique_ptr<sqlite3, void (*)(sqlite3*)> db_;
  Sealing sealing_;
  Limits limits_;
  std::uint64_t total_ = 0;
  // Order of use: rising even when two uses fall in one millisecond, so the
  // least recently used is always the one evicted.
  std::int64_t last_use_ = 0;
  std::int64_t next_use(std::int64_t now_ms);
};

}  // namespace velmar_core::offline
