// The offline store: what is served when the server cannot be reached, whose
// store is read, what sign-out leaves, and what a damaged file turns into.
#include "velmar_core/offline.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/harness.hpp"
#include "support/test_server.hpp"

namespace {

namespace fs = std::filesystem;
using velmar_core::api::ApiClient;
using velmar_core::api::Json;
using velmar_core::offline::Limits;
using velmar_core::offline::OfflineStore;
using velmar_test::TestServer;
using namespace std::chrono_literals;

// The query is part of what identifies a kept answer: page=2 is a different entry.
constexpr const char* kObjects = "/api/v1/objects?page=1";

// A fresh folder per test, removed afterwards.
struct TempFolder {
  // mkdtemp writes the final name into the pattern's own buffer and returns a pointer to it, so
  // the result is copied into path before the string goes away.
  fs::path path;
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "velmar-offline-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

// Joins the contents of every regular file under the folder, so a search also covers files the
// store may keep beside its main one.
std::string all_bytes(const fs::path& folder) {
  std::string bytes;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      bytes.append(std::istreambuf_iterator<char>(in), {});
    }
  }
  return bytes;
}

// A folder that cannot be opened yields an end iterator through the error_code overload, so it
// counts as 0 entries instead of throwing.
std::size_t file_count(const fs::path& folder) {
  std::error_code ignored;
  const auto files = fs::directory_iterator(folder, ignored);
  return static_cast<std::size_t>(std::distance(fs::begin(files), fs::end(files)));
}

// A CRM server whose answer to GETs can be changed, and that can go away.
struct Crm {
  // Set by the test while the server's handler reads it, hence atomic, as is version. Both are
  // declared before the server, so they outlive the handler that uses them.
  std::atomic<int> status{200};
  std::atomic<int> version{1};
  std::unique_ptr<TestServer> server;
  std::string base_url;

  Crm() {
    server = std::make_unique<TestServer>(
        [this](const velmar_test::Seen& seen, httplib::Response& response) {
          // Login succeeds whatever status is set to, so status only affects the other requests.
          if (seen.target == "/api/v1/auth/login") {
            return velmar_test::reply_json(
                response, 200, R"({"accessToken":"a1","refreshToken":"r1","expiresIn":900})");
          }
          // The version becomes items[0].id, which tells a kept answer from a fresh one.
          velmar_test::reply_json(response, status.load(),
                                  status.load() == 200
                                      ? R"({"items":[{"id":)" + std::to_string(version.load()) +
                                            R"(,"phone":"+79165551234"}],"total":1})"
                                      : R"({"detail":"отказ"})");
        },
        TestServer::Scheme::http);
    // A copy of its own, so the address can still be read after stop() has destroyed the server.
    base_url = server->base_url();
  }
  // Nothing listens on the port afterwards: connections are refused.
  void stop() { server.reset(); }
};

// The backend is held beside the client so that a test can look at the stored key, or hand the
// same credentials to a second client.
struct Client {
  std::shared_ptr<velmar_core::auth::CredentialStore> backend;
  std::unique_ptr<ApiClient> api;
};

// Calling this twice with the same folder and backend stands for a restart of the program.
Client make_client(const std::string& base_url, const fs::path& folder,
                   std::shared_ptr<velmar_core::auth::CredentialStore> backend =
                       velmar_core::auth::memory_store()) {
  velmar_core::api::ClientOptions options;
  options.offline_folder = folder;
  options.connect_timeout = 2s;
  auto api = std::make_unique<ApiClient>(
      base_url, velmar_core::auth::TokenStore(velmar_test::kService, backend), options);
  // EXPECT, not ASSERT: a fatal assertion returns without a value and would not compile in a
  // function that returns one.
  EXPECT_TRUE(api->flush_store(10s));
  return {backend, std::move(api)};
}

// A failed read and a missing item both count as no key.
bool has_key(const Client& client) {
  auto item = client.backend->read(velmar_test::kService, OfflineStore::kKeyAccount, {});
  return item && item->has_value();
}

// Only a server that cannot be reached lets the kept answer through; every
// answer of the server, refusals included, reaches the page as it is.
struct ServeCase {
  const char* name;
  int status;        // the server's answer to the second GET; 0: the server is gone
  const char* path;  // what the second GET asks for
  std::optional<int> served_version;  // the answer's items[0].id, else an error
  bool stored;                        // marked as a kept answer
};

class OfflineServe : public testing::TestWithParam<ServeCase> {};

// The first read keeps version 1. The server then moves on to version 2 before the second read, so
// an id of 1 can only come from the store and an id of 2 only from the server.
TEST_P(OfflineServe, KeptAnswerOnlyWhenUnreachable) {
  const auto& c = GetParam();
  TempFolder folder;
  Crm crm;
  auto client = make_client(crm.base_url, folder.path);
  ASSERT_TRUE(client.api->login("agent@example.ru", "pw"));
  auto first = client.api->read(kObjects);
  ASSERT_TRUE(first) << first.error().message();
  EXPECT_FALSE(first->stored_at_ms);

  crm.version = 2;
  if (c.status == 0) {
    crm.stop();
  } else {
    crm.status = c.status;
  }
  // Taken before the second read: stored_at_ms has to be the time the answer was kept, not the
  // time it was served.
  const auto before = std::chrono::system_clock::now();
  auto second = client.api->read(c.path);
  // Cases without an expected version must end in an error, even where an answer for the same path
  // is in the store.
  if (!c.served_version) {
    ASSERT_FALSE(second) << second->body.dump();
    return;
  }
  ASSERT_TRUE(second) << second.error().message();
  EXPECT_EQ(second->body["items"][0]["id"], *c.served_version);
  EXPECT_EQ(second->stored_at_ms.has_value(), c.stored);
  if (c.stored) {
    const auto at =
        std::chrono::system_clock::time_point(std::chrono::milliseconds(*second->stored_at_ms));
    EXPECT_LE(at, before);
  }
}

// Status 0 with page 1 gives the kept id 1, marked as stored. Page 2 was never read, so there is
// nothing to serve. The four refusals ask for the kept path while the server still answers, and
// the kept copy must not hide them.
INSTANTIATE_TEST_SUITE_P(
    Cases, OfflineServe,
    testing::Values(ServeCase{"online_fresh", 200, kObjects, 2, false},
                    ServeCase{"unreachable_kept", 0, kObjects, 1, true},
                    ServeCase{"unreachable_other_query", 0, "/api/v1/objects?page=2", {}, false},
                    ServeCase{"refusal_500", 500, kObjects, {}, false},
                    ServeCase{"refusal_503", 503, kObjects, {}, false},
                    ServeCase{"refusal_404", 404, kObjects, {}, false},
                    ServeCase{"refusal_403", 403, kObjects, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The message is compared as a whole, so each writing method has to give this one sentence and not
// a description of the network failure.
TEST(OfflineServe, WriteToUnreachableServerIsRefusedWithTheSentence) {
  TempFolder folder;
  Crm crm;
  auto client = make_client(crm.base_url, folder.path);
  ASSERT_TRUE(client.api->login("agent@example.ru", "pw"));
  crm.stop();
  for (const char* method : {"POST", "PUT", "PATCH", "DELETE"}) {
    auto answer = client.api->request(method, "/api/v1/objects/1", Json{{"price", 1}});
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().message(), velmar_core::api::kOfflineWrite) << method;
  }
}

TEST(OfflineServe, KeptAcrossRestartWhileDown) {
  TempFolder folder;
  Crm crm;
  auto backend = velmar_core::auth::memory_store();
  {
    // The inner block destroys the first client before the second one opens the same folder. The
    // shared backend carries the sign-in and the store's key across; with a new one the second
    // client would start signed out.
    auto client = make_client(crm.base_url, folder.path, backend);
    ASSERT_TRUE(client.api->login("agent@example.ru", "pw"));
    ASSERT_TRUE(client.api->read(kObjects));
  }
  const std::string base_url = crm.base_url;
  crm.stop();
  auto again = make_client(base_url, folder.path, backend);
  ASSERT_TRUE(again.api->is_authenticated());
  auto answer = again.api->read(kObjects);
  ASSERT_TRUE(answer) << answer.error().message();
  EXPECT_TRUE(answer->stored_at_ms);
  EXPECT_EQ(answer->body["items"][0]["id"], 1);
}

TEST(OfflineAccounts, AnotherAccountsStoreIsNeverRead) {
  TempFolder folder;
  Crm crm;
  auto client = make_client(crm.base_url, folder.path);
  ASSERT_TRUE(client.api->login("first@example.ru", "pw"));
  ASSERT_TRUE(client.api->read(kObjects));
  // Flushed before the folder is listed, so that the first account's files are there to be
  // recorded.
  ASSERT_TRUE(client.api->flush_store(10s));
  std::vector<fs::path> first_files;
  for (const auto& entry : fs::directory_iterator(folder.path)) {
    first_files.push_back(entry.path());
  }
  ASSERT_FALSE(first_files.empty());
  // Signed in as someone else without a sign-out in between (a refused
  // refresh on another machine, say).
  ASSERT_TRUE(client.api->login("second@example.ru", "pw"));
  ASSERT_TRUE(client.api->flush_store(10s));
  // The check goes by path, so the second account must not reuse the first one's file names
  // either.
  for (const auto& file : first_files) {
    EXPECT_FALSE(fs::exists(file)) << "the first account's store stays: " << file;
  }
  // With the server gone the store is the only possible source, and it must not give this account
  // what the first one read.
  crm.stop();
  EXPECT_FALSE(client.api->read(kObjects));
}

// The two addresses differ only in letter case and count as one account, so the second login must
// not empty the store.
TEST(OfflineAccounts, SameAccountAgainKeepsItsStore) {
  TempFolder folder;
  Crm crm;
  auto client = make_client(crm.base_url, folder.path);
  ASSERT_TRUE(client.api->login("Agent@Example.ru", "pw"));
  ASSERT_TRUE(client.api->read(kObjects));
  ASSERT_TRUE(client.api->login("agent@example.ru", "pw"));
  crm.stop();
  auto answer = client.api->read(kObjects);
  ASSERT_TRUE(answer) << answer.error().message();
  EXPECT_TRUE(answer->stored_at_ms);
}

TEST(OfflineAccounts, SignOutDeletesStoreAndKey) {
  TempFolder folder;
  Crm crm;
  auto client = make_client(crm.base_url, folder.path);
  ASSERT_TRUE(client.api->login("agent@example.ru", "pw"));
  ASSERT_TRUE(client.api->read(kObjects));
  ASSERT_TRUE(client.api->flush_store(10s));
  // Files and key are both confirmed to exist first; otherwise their absence after the sign-out
  // would prove nothing.
  ASSERT_GT(file_count(folder.path), 0u);
  ASSERT_TRUE(has_key(client));

  client.api->logout();
  // The sign-out's deletions are waited for before the folder and the key are looked at.
  ASSERT_TRUE(client.api->flush_store(10s));
  EXPECT_EQ(file_count(folder.path), 0u);
  EXPECT_FALSE(has_key(client));
  // An answer in flight at the sign-out is not kept for nobody.
  crm.stop();
  EXPECT_FALSE(client.api->read(kObjects));
}

// One search is percent-encoded and the other plain, because the request path could reach the file
// in either form. The phone number comes from the answer's body.
TEST(OfflineSecrets, FileShowsNoAnswerNoSearchNoKey) {
  TempFolder folder;
  Crm crm;
  auto client = make_client(crm.base_url, folder.path);
  ASSERT_TRUE(client.api->login("agent@example.ru", "pw"));
  ASSERT_TRUE(client.api->read("/api/v1/clients?q=%D0%98%D0%B2%D0%B0%D0%BD%D0%BE%D0%B2"));
  ASSERT_TRUE(client.api->read("/api/v1/clients?q=Ivanov"));
  ASSERT_TRUE(client.api->flush_store(10s));
  auto item = client.backend->read(velmar_test::kService, OfflineStore::kKeyAccount, {});
  ASSERT_TRUE(item && *item);
  // The credential item is a JSON object, and its "key" member is text. That text is searched for
  // in the files below as it stands.
  const std::string key_hex = Json::parse(**item)["key"].get<std::string>();

  const std::string bytes = all_bytes(folder.path);
  ASSERT_FALSE(bytes.empty());
  for (const std::string& secret :
       {std::string("+79165551234"), std::string("79165551234"), std::string("Ivanov"),
        std::string("%D0%98"), std::string("agent@example.ru"), key_hex}) {
    EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;
  }
  // The file name must not give away the account, and no group or other permission bit may be set:
  // 0600 passes, 0640 does not.
  for (const auto& entry : fs::directory_iterator(folder.path)) {
    EXPECT_EQ(entry.path().filename().string().find("agent"), std::string::npos);
    const auto perms = fs::status(entry.path()).permissions();
    EXPECT_EQ(perms & (fs::perms::group_all | fs::perms::others_all), fs::perms::none)
        << entry.path();
  }
}

// A file that is no store of this key is replaced by an empty one, and the
// store works on.
struct DamageCase {
  const char* name;
  // Gets both the file and the credentials, since a store can become unreadable from either side.
  std::function<void(const fs::path& file, velmar_core::auth::CredentialStore& secrets)> damage;
};

class OfflineDamage : public testing::TestWithParam<DamageCase> {};

// The first block proves that the answer was kept and can be found, then closes the store so that
// the damage hits a file nobody has open. After the reopening the old answer must be a plain miss,
// and a new one must be kept and found.
TEST_P(OfflineDamage, ReplacedAndWorksOn) {
  TempFolder folder;
  auto secrets = velmar_core::auth::memory_store();
  {
    OfflineStore store(folder.path, secrets, velmar_test::kService);
    store.sign_in("agent@example.ru");
    store.keep(store.ticket(), kObjects, R"({"v":1})");
    ASSERT_TRUE(store.flush(10s));
    ASSERT_TRUE(store.find(kObjects, 10s));
  }
  ASSERT_EQ(file_count(folder.path), 1u) << "WAL files are gone after a clean close";
  const fs::path file = fs::directory_iterator(folder.path)->path();
  GetParam().damage(file, *secrets);

  OfflineStore store(folder.path, secrets, velmar_test::kService);
  // resume() takes no account name: the reopened store has to find out from what was saved whose
  // it is, where sign_in() is told.
  store.resume();
  EXPECT_FALSE(store.find(kObjects, 10s));
  store.keep(store.ticket(), kObjects, R"({"v":2})");
  const auto found = store.find(kObjects, 10s);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->body, R"({"v":2})");
}

// Truncates first, so nothing of the old content is left behind; an empty string leaves a file of
// zero length.
void overwrite(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OfflineDamage,
    testing::Values(
        DamageCase{"garbage",
                   [](const fs::path& f, auto&) { overwrite(f, std::string(8192, 'x')); }},
        DamageCase{"empty", [](const fs::path& f, auto&) { overwrite(f, ""); }},
        DamageCase{"truncated",
                   [](const fs::path& f, auto&) { fs::resize_file(f, fs::file_size(f) / 2); }},
        DamageCase{"header_broken",
                   [](const fs::path& f, auto&) {
                     // Opening for both reading and writing does not truncate, so only the first
                     // 17 bytes change and the rest of the file stays as it was.
                     std::fstream out(f, std::ios::binary | std::ios::in | std::ios::out);
                     out.seekp(0);
                     out << "not sqlite at all";
                   }},
        // The same account's file, but its key was lost and a new one made.
        DamageCase{"other_key",
                   [](const fs::path&, velmar_core::auth::CredentialStore& secrets) {
                     auto item = secrets.read(velmar_test::kService, OfflineStore::kKeyAccount, {});
                     auto json = Json::parse(**item);
                     // Only the key changes; the item's other members are kept. The new one is 64
                     // characters long, so the item still looks complete but does not fit the
                     // file.
                     json["key"] = std::string(64, 'a');
                     ASSERT_TRUE(secrets.write(velmar_test::kService, OfflineStore::kKeyAccount,
                                               json.dump(), {}));
                   }},
        DamageCase{"key_lost",
                   [](const fs::path&, velmar_core::auth::CredentialStore& secrets) {
                     // The file itself stays intact, but the item is gone, so resume() finds no
                     // key to open it with.
                     ASSERT_TRUE(
                         secrets.remove(velmar_test::kService, OfflineStore::kKeyAccount, {}));
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// Sixty answers of 4 KiB make 240 KiB against a limit of 64 KiB, so at most 16 bodies fit at once.
// Answer 30 has 29 newer ones after it and must be gone, as must answer 1, while answer 0 survives
// only because each round reads it.
TEST(OfflineLimits, EvictionKeepsTheSizeUnderTheLimitLeastRecentlyUsedFirst) {
  TempFolder folder;
  const Limits limits{.total_bytes = 64 * 1024, .answer_bytes = 8 * 1024};
  OfflineStore store(folder.path, velmar_core::auth::memory_store(), velmar_test::kService, limits);
  store.sign_in("agent@example.ru");
  const std::string body(4 * 1024, 'b');
  const auto target = [](int i) { return "/api/v1/objects/" + std::to_string(i); };
  for (int i = 0; i < 60; ++i) {
    store.keep(store.ticket(), target(i), body);
    ASSERT_LE(store.stored_bytes(10s), limits.total_bytes) << i;
    // The first answer is read again and again, so it stays.
    ASSERT_TRUE(store.find(target(0), 10s)) << i;
  }
  // Eviction must not clear more than it needs to: over half of the limit, 32 KiB, has to stay in
  // use.
  EXPECT_GT(store.stored_bytes(10s), limits.total_bytes / 2);
  EXPECT_TRUE(store.find(target(59), 10s));
  EXPECT_FALSE(store.find(target(1), 10s));
  EXPECT_FALSE(store.find(target(30), 10s));

  // Too large to keep: not stored, and the store is unchanged.
  const auto before = store.stored_bytes(10s);
  // One byte over the limit for a single answer. It must be turned away before any eviction makes
  // room for it.
  store.keep(store.ticket(), "/api/v1/big", std::string(limits.answer_bytes + 1, 'x'));
  EXPECT_FALSE(store.find("/api/v1/big", 10s));
  EXPECT_EQ(store.stored_bytes(10s), before);
}

// An unchanged answer is not written again; a changed one, or one evicted
// meanwhile, is.
TEST(OfflineLimits, UnchangedAnswersAreSkippedChangedAndEvictedOnesKept) {
  TempFolder folder;
  // With 16 KiB in total, at most four bodies of 4 KiB fit, so the eight kept below are sure to
  // push out the small answer, which is older than all of them.
  const Limits limits{.total_bytes = 16 * 1024, .answer_bytes = 8 * 1024};
  OfflineStore store(folder.path, velmar_core::auth::memory_store(), velmar_test::kService, limits);
  store.sign_in("agent@example.ru");
  store.keep(store.ticket(), kObjects, "one");
  store.keep(store.ticket(), kObjects, "one");
  EXPECT_EQ(store.find(kObjects, 10s)->body, "one");
  store.keep(store.ticket(), kObjects, "two");
  EXPECT_EQ(store.find(kObjects, 10s)->body, "two");

  // Others push it out; the same answer again must bring it back.
  for (int i = 0; i < 8; ++i) {
    store.keep(store.ticket(), "/api/v1/o/" + std::to_string(i), std::string(4096, 'b'));
  }
  ASSERT_FALSE(store.find(kObjects, 10s));
  // This is the same body as the last one kept for the path. A skip that compared bodies without
  // noticing the eviction would leave the answer missing.
  store.keep(store.ticket(), kObjects, "two");
  ASSERT_TRUE(store.find(kObjects, 10s));
}

// Six answers of 4 KiB fill 24 of the 32 KiB. A reopened store that started counting from zero
// would let the next fourteen, 56 KiB, grow the file past the limit.
TEST(OfflineLimits, SizeCountedAgainAfterReopen) {
  TempFolder folder;
  auto secrets = velmar_core::auth::memory_store();
  const Limits limits{.total_bytes = 32 * 1024, .answer_bytes = 8 * 1024};
  std::uint64_t stored = 0;
  {
    OfflineStore store(folder.path, secrets, velmar_test::kService, limits);
    store.sign_in("agent@example.ru");
    for (int i = 0; i < 6; ++i) {
      store.keep(store.ticket(), "/api/v1/o/" + std::to_string(i), std::string(4096, 'b'));
    }
    stored = store.stored_bytes(10s);
  }
  OfflineStore store(folder.path, secrets, velmar_test::kService, limits);
  store.resume();
  // The size must be right straight after resume(), before any new answer is kept.
  EXPECT_EQ(store.stored_bytes(10s), stored);
  for (int i = 6; i < 20; ++i) {
    store.keep(store.ticket(), "/api/v1/o/" + std::to_string(i), std::string(4096, 'b'));
  }
  EXPECT_LE(store.stored_bytes(10s), limits.total_bytes);
}

}  // namespace
