#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <unordered_map>
#include <utility>

#include "offline/database.hpp"
#include "velmar_core/offline.hpp"

namespace velmar_core::offline {
namespace {

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The key's item in the credential store: which account's store it opens,
// and the key itself.
struct KeyItem {
  std::string account;
  Sealing::Key key{};
};

std::optional<KeyItem> parse_item(const std::string& secret) {
  const auto json = nlohmann::json::parse(secret, nullptr, false);
  if (!json.is_object() || !json.contains("account") || !json["account"].is_string() ||
      !json.contains("key") || !json["key"].is_string()) {
    return std::nullopt;
  }
  const auto raw = from_hex(json["key"].get<std::string>());
  if (!raw || raw->size() != Sealing::kKeyBytes) {
    return std::nullopt;
  }
  KeyItem item{json["account"].get<std::string>(), {}};
  std::copy(raw->begin(), raw->end(), item.key.begin());
  return item;
}

std::string item_text(const KeyItem& item) {
  const std::string raw(item.key.begin(), item.key.end());
  return nlohmann::json{{"account", item.account}, {"key", to_hex(raw)}}.dump();
}

constexpr std::size_t kMaxWaitingKeeps = 64;
constexpr std::size_t kMaxHandedOver = 4096;

}  // namespace

struct OfflineStore::Impl {
  using Work = std::move_only_function<void(std::stop_token)>;
  struct Job {
    Work work;
    bool lifecycle = false;  // sign-in or sign-out: still run while closing
  };

  std::filesystem::path folder;
  std::shared_ptr<auth::CredentialStore> secrets;
  std::string service;
  Limits limits;
  std::atomic<std::uint64_t> ticket{0};

  std::mutex mutex;
  std::condition_variable_any wake;
  std::condition_variable_any idle;
  std::deque<Job> jobs;
  std::uint64_t asked = 0;
  std::size_t keeps_waiting = 0;
  std::string signed_in;  // the tag of the last sign-in; callers' side, under `mutex`
  // What was last handed over for each target (a hash of the answer), so an
  // answer that did not change costs no write. Cleared whenever the store
  // may have lost answers (replaced, evicted, another account).
  std::unordered_map<std::string, std::size_t> handed_over;
  std::uint64_t done = 0;
  bool closing = false;

  // The worker's own.
  std::unique_ptr<Database> db;
  std::filesystem::path file;
  std::optional<Sealing::Key> key;

  std::jthread worker;  // last: stopped and joined first

  void post(Work work, bool lifecycle = false) {
    {
      std::lock_guard lock(mutex);
      jobs.push_back({std::move(work), lifecycle});
      ++asked;
    }
    wake.notify_one();
  }

  bool wait_done(std::uint64_t target, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex);
    return idle.wait_for(lock, limit, [&] { return done >= target; });
  }

  void run(std::stop_token stop) {
    for (;;) {
      Job job;
      {
        std::unique_lock lock(mutex);
        if (!wake.wait(lock, stop, [&] { return !jobs.empty(); })) {
          return;
        }
        job = std::move(jobs.front());
        jobs.pop_front();
        if (closing && !job.lifecycle) {
          job.work = nullptr;
        }
      }
      if (job.work) {
        job.work(stop);
      }
      {
        std::lock_guard lock(mutex);
        ++done;
      }
      idle.notify_all();
    }
  }

  void close_store() {
    forget_handed_over();
    db.reset();
    file.clear();
    key.reset();
  }

  // Every file of the folder: stores of earlier sign-ins and their WAL files.
  void delete_all_files() {
    close_store();
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
      std::filesystem::remove(entry.path(), ignored);
    }
  }

  void open_store(const KeyItem& item) {
    file = folder / (item.account + ".sqlite");
    key = item.key;
    db = Database::open_or_replace(file, item.key, limits);
  }

  void forget_handed_over() {
    std::lock_guard lock(mutex);
    handed_over.clear();
  }

  // A store that failed in use is replaced by an empty one.
  void replace_store() {
    forget_handed_over();
    db.reset();
    Database::remove_files(file);
    if (key) {
      db = Database::open_or_replace(file, *key, limits);
    }
  }

  void resume(std::stop_token stop) {
    auto secret = secrets->read(service, kKeyAccount, stop);
    if (!secret) {
      return;  // the credential store failed: no store this run
    }
    const auto item = *secret ? parse_item(**secret) : std::nullopt;
    if (item) {
      open_store(*item);
      return;
    }
    // No key, or one that is no key: what the folder holds cannot be read,
    // so it goes, and a new store starts for the account it was named after.
    std::string account = "resumed";
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
      if (entry.path().extension() == ".sqlite") {
        account = entry.path().stem().string();
      }
    }
    start_afresh(account, stop);
  }

  void start_afresh(const std::string& account, std::stop_token stop) {
    delete_all_files();
    const KeyItem fresh{account, Sealing::random_key()};
    if (!secrets->write(service, kKeyAccount, item_text(fresh), stop)) {
      return;  // no key kept, so nothing is stored this run
    }
    open_store(fresh);
  }

  void sign_in(const std::string& account, std::stop_token stop) {
    auto secret = secrets->read(service, kKeyAccount, stop);
    if (secret && *secret) {
      if (const auto item = parse_item(**secret); item && item->account == account) {
        if (!db || file != folder / (account + ".sqlite")) {
          open_store(*item);
        }
        return;
      }
    }
    // Another account's store (or none): it goes, with its key.
    start_afresh(account, stop);
  }

  void sign_out(std::stop_token stop) {
    delete_all_files();
    static_cast<void>(secrets->remove(service, kKeyAccount, stop));
  }
};

OfflineStore::OfflineStore(std::filesystem::path folder,
                           std::shared_ptr<auth::CredentialStore> secrets, std::string service,
                           Limits limits)
    : impl_(std::make_shared<Impl>()) {
  impl_->folder = std::move(folder);
  impl_->secrets = std::move(secrets);
  impl_->service = std::move(service);
  impl_->limits = limits;
  impl_->worker = std::jthread([impl = impl_.get()](std::stop_token stop) { impl->run(stop); });
}

OfflineStore::~OfflineStore() {
  std::uint64_t target = 0;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->closing = true;
    target = impl_->asked;
  }
  // A sign-out just made gets a moment to delete the store; longer would
  // keep a closed program alive.
  static_cast<void>(impl_->wait_done(target, std::chrono::seconds(1)));
  impl_->worker.request_stop();
  impl_->worker.join();
}

void OfflineStore::resume() {
  impl_->post([&self = *impl_](std::stop_token stop) { self.resume(stop); }, true);
}

void OfflineStore::sign_in(std::string_view account) {
  const std::string tag = account_tag(account);
  {
    // Signing in again as the same account keeps answers on their way.
    std::lock_guard lock(impl_->mutex);
    if (impl_->signed_in != tag) {
      impl_->signed_in = tag;
      ++impl_->ticket;
    }
  }
  impl_->post([&self = *impl_, tag](std::stop_token stop) { self.sign_in(tag, stop); }, true);
}

void OfflineStore::sign_out() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->signed_in.clear();
    ++impl_->ticket;
  }
  impl_->post([&self = *impl_](std::stop_token stop) { self.sign_out(stop); }, true);
}

std::uint64_t OfflineStore::ticket() const {
  return impl_->ticket.load();
}

void OfflineStore::keep(std::uint64_t ticket, std::string_view target, std::string body) {
  if (body.size() > impl_->limits.answer_bytes || ticket != impl_->ticket.load()) {
    return;
  }
  const std::size_t hash = std::hash<std::string_view>{}(body);
  {
    std::lock_guard lock(impl_->mutex);
    const auto known = impl_->handed_over.find(std::string(target));
    if (known != impl_->handed_over.end() && known->second == hash) {
      return;  // the same answer as the one kept
    }
    // A disk slower than the network must not pile answers up in memory;
    // a kept answer is only ever a convenience.
    if (impl_->keeps_waiting >= kMaxWaitingKeeps) {
      return;
    }
    ++impl_->keeps_waiting;
    if (impl_->handed_over.size() >= kMaxHandedOver) {
      impl_->handed_over.clear();
    }
    impl_->handed_over[std::string(target)] = hash;
  }
  impl_->post([&self = *impl_, ticket, target = std::string(target), body = std::move(body),
               arrived = now_ms()](std::stop_token) {
    {
      std::lock_guard lock(self.mutex);
      --self.keeps_waiting;
    }
    if (!self.db || ticket != self.ticket.load()) {
      self.forget_handed_over();
      return;
    }
    bool evicted = false;
    if (!self.db->put(target, body, arrived, evicted)) {
      self.replace_store();
    } else if (evicted) {
      self.forget_handed_over();
    }
  });
}

std::optional<Stored> OfflineStore::find(std::string_view target, std::chrono::milliseconds limit) {
  auto answer = std::make_shared<std::promise<std::optional<Stored>>>();
  auto future = answer->get_future();
  find_then(target, [answer](std::optional<Stored> kept) { answer->set_value(std::move(kept)); });
  if (future.wait_for(limit) != std::future_status::ready) {
    return std::nullopt;
  }
  return future.get();
}

void OfflineStore::find_then(std::string_view target,
                             std::move_only_function<void(std::optional<Stored>)> found) {
  // Answers once whatever happens to the job: a job dropped while closing
  // answers with nothing as it goes.
  struct Answer {
    std::move_only_function<void(std::optional<Stored>)> found;
    explicit Answer(std::move_only_function<void(std::optional<Stored>)> f) : found(std::move(f)) {}
    Answer(Answer&& other) noexcept : found(std::exchange(other.found, nullptr)) {}
    Answer& operator=(Answer&&) = delete;
    ~Answer() {
      if (found) {
        found(std::nullopt);
      }
    }
    void operator()(std::optional<Stored> value) {
      std::exchange(found, nullptr)(std::move(value));
    }
  };
  impl_->post([&self = *impl_, answer = Answer(std::move(found)),
               target = std::string(target)](std::stop_token) mutable {
    std::optional<Stored> kept;
    if (self.db) {
      bool failed = false;
      kept = self.db->get(target, now_ms(), failed);
      if (failed) {
        self.replace_store();
      }
    }
    answer(std::move(kept));
  });
}

bool OfflineStore::flush(std::chrono::milliseconds limit) {
  std::uint64_t target = 0;
  {
    std::lock_guard lock(impl_->mutex);
    target = impl_->asked;
  }
  return impl_->wait_done(target, limit);
}

std::uint64_t OfflineStore::stored_bytes(std::chrono::milliseconds limit) {
  auto answer = std::make_shared<std::promise<std::uint64_t>>();
  auto future = answer->get_future();
  impl_->post([&self = *impl_, answer](std::stop_token) {
    answer->set_value(self.db ? self.db->stored_bytes() : 0);
  });
  if (future.wait_for(limit) != std::future_status::ready) {
    return 0;
  }
  try {
    return future.get();
  } catch (const std::future_error&) {
    return 0;
  }
}

}  // namespace velmar_core::offline
