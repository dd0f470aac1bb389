#include "offline/database.hpp"

#include <algorithm>
#include <system_error>

namespace velmar_core::offline {
namespace {

// Lets Statement finalize itself on every return path.
struct Finalize {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

// Gives an empty Statement when the SQL does not compile, so callers test it before binding. The
// length is passed along, so the view needs no terminating zero.
Statement prepare_statement(sqlite3* db, std::string_view sql) {
  sqlite3_stmt* raw = nullptr;
  sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
  return Statement(raw);
}

// Wraps the call to fit the deleter type, which returns void. The v2 form puts off the real close
// while a statement is still unfinalized.
void close_db(sqlite3* db) {
  sqlite3_close_v2(db);
}

bool exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// SQLITE_TRANSIENT makes SQLite take its own copy, so a temporary such as the result of seal() may
// be passed directly.
void bind_blob(sqlite3_stmt* s, int index, std::string_view value) {
  sqlite3_bind_blob64(s, index, value.data(), value.size(), SQLITE_TRANSIENT);
}

// The view points into memory owned by the statement: use or copy it before the next step, reset
// or finalize. NULL and zero-length blobs both come back as an empty view.
std::string_view column_blob(sqlite3_stmt* s, int index) {
  const void* data = sqlite3_column_blob(s, index);
  const int size = sqlite3_column_bytes(s, index);
  return data == nullptr
             ? std::string_view()
             : std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

// A known text sealed with the key: a store whose check does not open was
// made with another key (a lost one, or another account's).
constexpr std::string_view kCheck = "velmar offline store";
// What a row costs beyond its sealed answer: its lookup id and numbers.
constexpr std::uint64_t kRowOverhead = 64;

}  // namespace

// Only takes ownership and derives the keys. prepare() and check_key() must both succeed before
// put() or get() is used.
Database::Database(std::unique_ptr<sqlite3, void (*)(sqlite3*)> db, const Sealing::Key& key,
                   Limits limits)
    : db_(std::move(db)), sealing_(key), limits_(limits) {}

Database::~Database() = default;

void Database::remove_files(const std::filesystem::path& file) {
  std::error_code ignored;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    std::filesystem::remove(file.string() + suffix, ignored);
  }
}

std::unique_ptr<Database> Database::open_or_replace(const std::filesystem::path& file,
                                                    const Sealing::Key& key, Limits limits) {
  if (auto db = try_open(file, key, limits)) {
    return db;
  }
  // The failed attempt has already closed its handle, so no connection from it is left on the
  // files being deleted.
  remove_files(file);
  return try_open(file, key, limits);
}

std::unique_ptr<Database> Database::try_open(const std::filesystem::path& file,
                                             const Sealing::Key& key, Limits limits) {
  std::error_code ignored;
  std::filesystem::create_directories(file.parent_path(), ignored);
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(
      file.c_str(), &raw,
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE,
      nullptr);
  // Owned before the result is checked, because SQLite usually hands out a handle even when
  // opening fails, and that one must be closed too.
  std::unique_ptr<sqlite3, void (*)(sqlite3*)> handle(raw, close_db);
  if (opened != SQLITE_OK) {
    return nullptr;
  }
  // Only the owner may read the file, whatever the umask.
  std::filesystem::permissions(
      file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, ignored);
  auto db = std::make_unique<Database>(std::move(handle), key, limits);
  // prepare() goes first, since check_key() reads the meta table it creates.
  if (!db->prepare() || !db->check_key()) {
    return nullptr;
  }
  return db;
}

bool Database::prepare() {
  sqlite3* db = db_.get();
  // Wait up to two seconds for a lock held by another connection before giving up as busy.
  sqlite3_busy_timeout(db, 2000);
  // auto_vacuum takes effect only before the first table: freed pages are
  // given back, so the file shrinks with the eviction.
  if (!exec(db, "PRAGMA auto_vacuum=FULL") || !exec(db, "PRAGMA journal_mode=WAL") ||
      !exec(db, "PRAGMA synchronous=NORMAL") || !exec(db, "PRAGMA secure_delete=ON")) {
    return false;
  }
  // An existing store keeps its rows. The size column lets totals be summed without the sealed
  // blobs, and the index serves the search for the oldest use.
  if (!exec(db,
            "CREATE TABLE IF NOT EXISTS meta(name TEXT PRIMARY KEY, value BLOB NOT NULL);"
            "CREATE TABLE IF NOT EXISTS answers(id BLOB PRIMARY KEY, stored_at INTEGER NOT "
            "NULL, used_at INTEGER NOT NULL, size INTEGER NOT NULL, sealed BLOB NOT NULL);"
            "CREATE INDEX IF NOT EXISTS answers_used ON answers(used_at);")) {
    return false;
  }
  // SUM and MAX over an empty table are NULL, which COALESCE turns into 0. Taking up the highest
  // used_at keeps new marks above the stored ones after a restart.
  const Statement sum = prepare_statement(
      db, "SELECT COALESCE(SUM(size), 0), COALESCE(MAX(used_at), 0) FROM answers");
  if (!sum || sqlite3_step(sum.get()) != SQLITE_ROW) {
    return false;
  }
  total_ = static_cast<std::uint64_t>(sqlite3_column_int64(sum.get(), 0));
  last_use_ = sqlite3_column_int64(sum.get(), 1);
  return true;
}

// With a last mark of 1000, a use at 1000 gives 1001 and one at 5000 gives 5000. If the clock then
// falls back to 900, the next mark is 5001.
std::int64_t Database::next_use(std::int64_t now_ms) {
  last_use_ = std::max(now_ms, last_use_ + 1);
  return last_use_;
}

bool Database::check_key() {
  sqlite3* db = db_.get();
  const Statement read = prepare_statement(db, "SELECT value FROM meta WHERE name = 'check'");
  if (!read) {
    return false;
  }
  const int step = sqlite3_step(read.get());
  if (step == SQLITE_ROW) {
    // A check that does not open yields nullopt, which never equals a string, so a wrong key and a
    // wrong text both give false.
    return sealing_.open(column_blob(read.get(), 0), "check") == std::string(kCheck);
  }
  if (step != SQLITE_DONE) {
    return false;
  }
  // No check row means a new store: it is tied to this key from here on.
  const Statement write = prepare_statement(db, "INSERT INTO meta(name, value) VALUES('check', ?)");
  if (!write) {
    return false;
  }
  bind_blob(write.get(), 1, sealing_.seal(kCheck, "check"));
  return sqlite3_step(write.get()) == SQLITE_DONE;
}

bool Database::put(std::string_view target, std::string_view body, std::int64_t now_ms,
                   bool& evicted) {
  evicted = false;
  if (body.size() > limits_.answer_bytes) {
    return true;  // too large to keep; an older copy stays, marked with its own time
  }
  const std::string id = sealing_.lookup_id(target);
  // Sealing binds the text to its id, so a blob moved to another row would not open.
  const std::string sealed = sealing_.seal(body, id);
  // A 100-byte body seals to 140 bytes (24 of nonce, 16 of tag) and counts as 204.
  const std::uint64_t size = sealed.size() + kRowOverhead;
  sqlite3* db = db_.get();
  // Takes the write lock at once, so the old size, the new row and the evictions belong to one
  // transaction.
  if (!exec(db, "BEGIN IMMEDIATE")) {
    return false;
  }
  // Stays 0 for a new target. Otherwise it takes the old row's size, so that a replaced answer is
  // not counted twice.
  std::uint64_t replaced = 0;
  {
    const Statement old = prepare_statement(db, "SELECT size FROM answers WHERE id = ?");
    if (!old) {
      exec(db, "ROLLBACK");
      return false;
    }
    bind_blob(old.get(), 1, id);
    if (sqlite3_step(old.get()) == SQLITE_ROW) {
      replaced = static_cast<std::uint64_t>(sqlite3_column_int64(old.get(), 0));
    }
  }
  const Statement write =
      prepare_statement(db,
                        "INSERT OR REPLACE INTO answers(id, stored_at, used_at, size, sealed) "
                        "VALUES(?, ?, ?, ?, ?)");
  if (!write) {
    exec(db, "ROLLBACK");
    return false;
  }
  bind_blob(write.get(), 1, id);
  sqlite3_bind_int64(write.get(), 2, now_ms);
  // The highest mark so far, which puts this answer last in line for eviction.
  sqlite3_bind_int64(write.get(), 3, next_use(now_ms));
  sqlite3_bind_int64(write.get(), 4, static_cast<sqlite3_int64>(size));
  bind_blob(write.get(), 5, sealed);
  if (sqlite3_step(write.get()) != SQLITE_DONE) {
    exec(db, "ROLLBACK");
    return false;
  }
  // For example, 1000 in total with a 204-byte row replaced by one of 304 gives 1100.
  const std::uint64_t before = total_;
  total_ = total_ - replaced + size;
  // Decided before evict() brings the total back down.
  evicted = total_ > limits_.total_bytes;
  if (!evict() || !exec(db, "COMMIT")) {
    // The rollback restores the rows but not the counter, so total_ is put back by hand. last_use_
    // may stay ahead, as it only has to rise.
    exec(db, "ROLLBACK");
    total_ = before;
    return false;
  }
  return true;
}

// Drops the least recently used answers until the store fits its limit.
bool Database::evict() {
  if (total_ <= limits_.total_bytes) {
    return true;
  }
  sqlite3* db = db_.get();
  // Rows with equal marks go in rowid order.
  const Statement oldest =
      prepare_statement(db, "SELECT id, size FROM answers ORDER BY used_at, rowid LIMIT 1");
  const Statement drop = prepare_statement(db, "DELETE FROM answers WHERE id = ?");
  if (!oldest || !drop) {
    return false;
  }
  // With a limit of 1000 and a total of 1100, dropping a 204-byte row leaves 896 and ends the
  // loop. A new answer that exceeds the limit alone is dropped as well, after all the others.
  while (total_ > limits_.total_bytes) {
    // The reset makes the query run afresh, so it finds the oldest row left after the last delete.
    sqlite3_reset(oldest.get());
    if (sqlite3_step(oldest.get()) != SQLITE_ROW) {
      total_ = 0;
      return true;
    }
    const std::string id(column_blob(oldest.get(), 0));
    const auto size = static_cast<std::uint64_t>(sqlite3_column_int64(oldest.get(), 1));
    sqlite3_reset(drop.get());
    bind_blob(drop.get(), 1, id);
    if (sqlite3_step(drop.get()) != SQLITE_DONE) {
      return false;
    }
    // Clamped, because an unsigned wrap would look like a huge total and empty the store.
    total_ = size > total_ ? 0 : total_ - size;
  }
  return true;
}

// Sets failed when the lookup itself breaks, not for a missing or unreadable answer. A hit also
// writes, since it moves the row to the back of the eviction order.
std::optional<Stored> Database::get(std::string_view target, std::int64_t now_ms, bool& failed) {
  failed = false;
  sqlite3* db = db_.get();
  const std::string id = sealing_.lookup_id(target);
  const Statement read =
      prepare_statement(db, "SELECT stored_at, size, sealed FROM answers WHERE id = ?");
  if (!read) {
    failed = true;
    return std::nullopt;
  }
  bind_blob(read.get(), 1, id);
  const int step = sqlite3_step(read.get());
  if (step == SQLITE_DONE) {
    return std::nullopt;
  }
  if (step != SQLITE_ROW) {
    failed = true;
    return std::nullopt;
  }
  const std::int64_t stored_at = sqlite3_column_int64(read.get(), 0);
  const auto size = static_cast<std::uint64_t>(sqlite3_column_int64(read.get(), 1));
  auto body = sealing_.open(column_blob(read.get(), 2), id);
  const Statement touch = body
                              ? prepare_statement(db, "UPDATE answers SET used_at = ? WHERE id = ?")
                              : prepare_statement(db, "DELETE FROM answers WHERE id = ?");
  if (touch) {
    // The UPDATE takes the mark as parameter 1 and the id as 2; the DELETE takes the id as 1.
    int index = 1;
    if (body) {
      sqlite3_bind_int64(touch.get(), index++, next_use(now_ms));
    }
    bind_blob(touch.get(), index, id);
    // Only a completed delete lowers the total; a new use mark leaves it alone.
    if (sqlite3_step(touch.get()) == SQLITE_DONE && !body) {
      total_ = size > total_ ? 0 : total_ - size;
    }
  }
  if (!body) {
    return std::nullopt;
  }
  return Stored{std::move(*body), stored_at};
}

}  // namespace velmar_core::offline
